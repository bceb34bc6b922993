#include "hosts/idle_watch/session_bus.h"

#include <chrono>
#include <cstdlib>
#include <vector>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

#include "hosts/idle_watch/bus_signal.h"
#include "hosts/system_sleep/bus_probe.h"

namespace {

const QString kGnomeScreenSaver = QStringLiteral("org.gnome.ScreenSaver");
const QString kGnomeScreenSaverPath = QStringLiteral("/org/gnome/ScreenSaver");
const QString kScreenSaver = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kScreenSaverPath = QStringLiteral("/ScreenSaver");
const QString kSessionManager = QStringLiteral("org.gnome.SessionManager");
const QString kSessionManagerPath = QStringLiteral("/org/gnome/SessionManager");
const QString kPolicyAgent = QStringLiteral("org.kde.Solid.PowerManagement.PolicyAgent");
const QString kPolicyAgentPath = QStringLiteral("/org/kde/Solid/PowerManagement/PolicyAgent");
const QString kLogin = QStringLiteral("org.freedesktop.login1");
const QString kLoginSession = QStringLiteral("org.freedesktop.login1.Session");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
// The session manager's inhibitor flag for "the session must not be marked
// idle".
constexpr uint kInhibitIdle = 8;
// KDE's power policy for "the screen must not blank or lock", under which
// KDE keeps the inhibitors programs ask org.freedesktop.ScreenSaver for.
constexpr uint kPolicyChangeScreenSettings = 4;
constexpr int kBusTimeoutMs = 5000;

// The first argument of a method's reply; an invalid variant on an error or
// when nobody answers.
QVariant callForValue(QDBusConnection bus, const QString& service, const QString& path, const QString& interface,
                      const QString& method, const QVariantList& arguments = {}) {
  QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
  call.setArguments(arguments);
  // A service that is not running is not started for the question.
  call.setAutoStartService(false);
  const QDBusMessage reply = bus.call(call, QDBus::Block, kBusTimeoutMs);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
  return reply.arguments().front();
}

bool firstBool(const QDBusMessage& message) {
  return !message.arguments().isEmpty() && message.arguments().front().toBool();
}

constexpr std::chrono::milliseconds kBusAnswerLimit{2000};

// The session bus's address: $DBUS_SESSION_BUS_ADDRESS, else the bus of the
// user's runtime folder, where Qt looks too.
std::string sessionBusAddress() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != '\0') return address;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime != nullptr ? std::string("unix:path=") + runtime + "/bus" : std::string();
}

}  // namespace

bool sessionBusAnswers() {
  static const bool answers = busAnswers(sessionBusAddress(), kBusAnswerLimit, -1);
  return answers;
}

bool systemBusAnswers() {
  static const bool answers = busAnswers(systemBusAddress(), kBusAnswerLimit, -1);
  return answers;
}

InhibitService::InhibitService(std::function<void(bool)> inhibitChanged) : inhibitChanged_(std::move(inhibitChanged)) {}

uint InhibitService::Inhibit(const QString&, const QString&) {
  const bool wasInhibited = !inhibitors_.empty();
  const QString owner = calledFromDBus() ? message().service() : QString();
  const uint cookie = nextCookie_++;
  inhibitors_[cookie] = owner;
  if (!owner.isEmpty()) {
    // An inhibitor lasts no longer than the program that asked for it.
    auto* watcher = new QDBusServiceWatcher(owner, connection(), QDBusServiceWatcher::WatchForUnregistration, this);
    connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this, watcher](const QString& name) {
      dropOwner(name);
      watcher->deleteLater();
    });
  }
  changed(wasInhibited);
  return cookie;
}

void InhibitService::UnInhibit(uint cookie) {
  const bool wasInhibited = !inhibitors_.empty();
  inhibitors_.erase(cookie);
  changed(wasInhibited);
}

void InhibitService::dropOwner(const QString& owner) {
  const bool wasInhibited = !inhibitors_.empty();
  std::erase_if(inhibitors_, [&owner](const auto& entry) { return entry.second == owner; });
  changed(wasInhibited);
}

void InhibitService::changed(bool wasInhibited) {
  if (wasInhibited != !inhibitors_.empty()) inhibitChanged_(!inhibitors_.empty());
}

void InhibitService::setSaverActive(bool active) {
  if (active == saverActive_) return;
  saverActive_ = active;
  emit ActiveChanged(active);
}

struct SessionWatch::Parts {
  std::vector<std::unique_ptr<BusSignalReceiver>> receivers;
  std::vector<std::unique_ptr<QDBusServiceWatcher>> watchers;
  std::unique_ptr<InhibitService> inhibitService;
};

SessionWatch::SessionWatch(SessionCallbacks callbacks)
    : callbacks_(std::move(callbacks)), parts_(std::make_unique<Parts>()) {
  QDBusConnection bus = sessionBusAnswers() ? QDBusConnection::sessionBus() : QDBusConnection(QString());
  if (bus.isConnected()) {
    auto receiver = [this](std::function<void(const QDBusMessage&)> handler) {
      parts_->receivers.push_back(std::make_unique<BusSignalReceiver>(std::move(handler)));
      return parts_->receivers.back().get();
    };
    // Each service is read when the watcher starts and again whenever it
    // comes onto the bus; a service that leaves takes its lock or its
    // inhibitors with it.
    auto follow = [this, bus](const QString& service, std::function<void()> read) {
      auto watcher = std::make_unique<QDBusServiceWatcher>(service, bus, QDBusServiceWatcher::WatchForOwnerChange);
      QObject::connect(watcher.get(), &QDBusServiceWatcher::serviceOwnerChanged, read);
      parts_->watchers.push_back(std::move(watcher));
      read();
    };

    bus.connect(kGnomeScreenSaver, kGnomeScreenSaverPath, kGnomeScreenSaver, "ActiveChanged",
                receiver([this](const QDBusMessage& m) { setLock(gnomeLocked_, firstBool(m)); }),
                SLOT(receive(QDBusMessage)));
    follow(kGnomeScreenSaver, [this] { readGnomeLock(); });

    // Where no desktop serves org.freedesktop.ScreenSaver, the watcher
    // does, for the inhibitors; where one does, its lock screen is read.
    // Not beside GNOME's session manager: programs that find no such
    // service ask the session manager instead, which also holds off GNOME's
    // own blanking.
    auto service = std::make_unique<InhibitService>([this](bool on) { setInhibit(serviceInhibited_, on); });
    const bool gnomeSession = bus.interface()->isServiceRegistered(kSessionManager).value();
    if (!gnomeSession && bus.registerService(kScreenSaver)) {
      for (const char* path : {"/ScreenSaver", "/org/freedesktop/ScreenSaver"}) {
        bus.registerObject(path, service.get(), QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
      }
      parts_->inhibitService = std::move(service);
    } else {
      bus.connect(kScreenSaver, kScreenSaverPath, kScreenSaver, "ActiveChanged",
                  receiver([this](const QDBusMessage& m) { setLock(kdeLocked_, firstBool(m)); }),
                  SLOT(receive(QDBusMessage)));
      follow(kScreenSaver, [this] { readKdeLock(); });
    }

    for (const char* signal : {"InhibitorAdded", "InhibitorRemoved"}) {
      bus.connect(kSessionManager, kSessionManagerPath, kSessionManager, signal,
                  receiver([this](const QDBusMessage&) { readGnomeInhibitors(); }), SLOT(receive(QDBusMessage)));
    }
    follow(kSessionManager, [this] { readGnomeInhibitors(); });

    // KDE keeps the inhibitors of org.freedesktop.ScreenSaver with its power
    // policy agent, which the compositor's idle signal does not consult.
    bus.connect(kPolicyAgent, kPolicyAgentPath, kPolicyAgent, "InhibitionsChanged",
                receiver([this](const QDBusMessage&) { readKdeInhibitors(); }), SLOT(receive(QDBusMessage)));
    follow(kPolicyAgent, [this] { readKdeInhibitors(); });
  }
  watchLogind();
}

SessionWatch::~SessionWatch() {
  if (parts_->inhibitService) QDBusConnection::sessionBus().unregisterService(kScreenSaver);
}

void SessionWatch::setLock(bool& part, bool value) {
  const bool was = locked();
  part = value;
  if (locked() != was) callbacks_.lockChanged(locked());
}

void SessionWatch::setInhibit(bool& part, bool value) {
  const bool was = inhibited();
  part = value;
  if (inhibited() != was) callbacks_.inhibitChanged(inhibited());
}

void SessionWatch::readGnomeLock() {
  const QVariant active = callForValue(QDBusConnection::sessionBus(), kGnomeScreenSaver, kGnomeScreenSaverPath,
                                       kGnomeScreenSaver, "GetActive");
  setLock(gnomeLocked_, active.toBool());
}

void SessionWatch::readKdeLock() {
  const QVariant active =
      callForValue(QDBusConnection::sessionBus(), kScreenSaver, kScreenSaverPath, kScreenSaver, "GetActive");
  setLock(kdeLocked_, active.toBool());
}

void SessionWatch::readGnomeInhibitors() {
  const QVariant inhibited = callForValue(QDBusConnection::sessionBus(), kSessionManager, kSessionManagerPath,
                                          kSessionManager, "IsInhibited", {kInhibitIdle});
  setInhibit(gnomeInhibited_, inhibited.toBool());
}

void SessionWatch::readKdeInhibitors() {
  const QVariant inhibited = callForValue(QDBusConnection::sessionBus(), kPolicyAgent, kPolicyAgentPath, kPolicyAgent,
                                          "HasInhibition", {kPolicyChangeScreenSettings});
  setInhibit(kdeInhibited_, inhibited.toBool());
}

// logind's session of this user's display: the watcher's own when it runs
// in one, else the one logind picks for the user ("auto"), as for a watcher
// started by the user's service manager.
void SessionWatch::watchLogind() {
  if (!systemBusAnswers()) return;
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) return;
  const QVariant path = callForValue(bus, kLogin, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                     "GetSession", {QStringLiteral("auto")});
  sessionPath_ = path.value<QDBusObjectPath>().path();
  if (sessionPath_.isEmpty()) return;
  auto receiver = [this](std::function<void(const QDBusMessage&)> handler) {
    parts_->receivers.push_back(std::make_unique<BusSignalReceiver>(std::move(handler)));
    return parts_->receivers.back().get();
  };
  bus.connect(kLogin, sessionPath_, kLoginSession, "Lock",
              receiver([this](const QDBusMessage&) { callbacks_.lockRequested(); }), SLOT(receive(QDBusMessage)));
  bus.connect(kLogin, sessionPath_, kProperties, "PropertiesChanged", receiver([this](const QDBusMessage& m) {
                if (m.arguments().size() < 2) return;
                const QVariantMap changed = qdbus_cast<QVariantMap>(m.arguments().at(1));
                if (changed.contains("LockedHint")) setLock(logindLocked_, changed.value("LockedHint").toBool());
              }),
              SLOT(receive(QDBusMessage)));
  const QVariant hint = callForValue(bus, kLogin, sessionPath_, kProperties, "Get", {kLoginSession, "LockedHint"});
  setLock(logindLocked_, hint.value<QDBusVariant>().variant().toBool());
}

bool SessionWatch::lockSession(QString& error) {
  if (sessionPath_.isEmpty()) {
    error = "logind knows no session of this user to lock";
    return false;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(kLogin, sessionPath_, kLoginSession, "Lock");
  const QDBusMessage reply = QDBusConnection::systemBus().call(call, QDBus::Block, kBusTimeoutMs);
  if (reply.type() == QDBusMessage::ErrorMessage) {
    error = reply.errorMessage();
    return false;
  }
  return true;
}

void SessionWatch::setSaverActive(bool active) {
  if (parts_->inhibitService) parts_->inhibitService->setSaverActive(active);
}
