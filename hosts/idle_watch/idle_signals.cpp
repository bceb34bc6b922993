/*
 * Tells the idle watcher when the user goes idle and comes back, through one of three sources: a
 * Wayland compositor, GNOME's idle monitor on the session bus, or the X server. Each open function
 * builds its source and calls start, and hands it out only if that succeeds; a null result means
 * the source cannot be used here. From then on Qt's event loop drives the object, which passes
 * changes to callbacks_.idleChanged and the loss of its connection to callbacks_.gone. Wayland and
 * GNOME announce changes themselves, while X11 has to be asked on a timer. A separate probe looks
 * for a running xscreensaver.
 */
#include "hosts/idle_watch/idle_signals.h"

#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <wayland-client.h>

#include <QAbstractEventDispatcher>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>

#include "ext-idle-notify-protocol.h"
#include "hosts/idle_watch/bus_signal.h"
#include "hosts/idle_watch/session_bus.h"
#include "kde-idle-protocol.h"

namespace {

// ---- Wayland: one idle notification of the watcher's timeout on the first
// ---- seat.

class WaylandIdle : public IdleSignal {
 public:
  // Takes over the display: the destructor disconnects it, also when start has failed.
  WaylandIdle(wl_display* display, IdleSignalCallbacks callbacks)
      : display_(display), callbacks_(std::move(callbacks)) {}
  ~WaylandIdle() override;
  // Depends on start leaving kde_ set only when the older protocol is the one in use.
  const char* name() const override { return kde_ != nullptr ? "org_kde_kwin_idle" : "ext_idle_notifier_v1"; }

  bool start(int seconds);

 private:
  static void global(void* data, wl_registry* registry, uint32_t id, const char* interface, uint32_t version);
  // Does nothing, but has to exist: libwayland aborts when an event arrives for a null listener
  // entry.
  static void globalRemove(void*, wl_registry*, uint32_t) {}
  static void idled(void* data, ext_idle_notification_v1*) { static_cast<WaylandIdle*>(data)->report(true); }
  static void resumed(void* data, ext_idle_notification_v1*) { static_cast<WaylandIdle*>(data)->report(false); }
  static void kdeIdle(void* data, org_kde_kwin_idle_timeout*) { static_cast<WaylandIdle*>(data)->report(true); }
  static void kdeResumed(void* data, org_kde_kwin_idle_timeout*) { static_cast<WaylandIdle*>(data)->report(false); }

  void report(bool idle) { callbacks_.idleChanged(idle); }
  void connectionLost();

  // The listeners are static because libwayland keeps the pointer to them, not a copy, for as long
  // as the object they are added to lives.
  static constexpr wl_registry_listener kRegistryListener{global, globalRemove};
  static constexpr ext_idle_notification_v1_listener kExtListener{idled, resumed};
  static constexpr org_kde_kwin_idle_timeout_listener kKdeListener{kdeIdle, kdeResumed};

  wl_display* display_;
  IdleSignalCallbacks callbacks_;
  wl_registry* registry_ = nullptr;
  wl_seat* seat_ = nullptr;
  ext_idle_notifier_v1* ext_ = nullptr;
  org_kde_kwin_idle* kde_ = nullptr;
  ext_idle_notification_v1* extNotification_ = nullptr;
  org_kde_kwin_idle_timeout* kdeTimeout_ = nullptr;
  std::unique_ptr<QSocketNotifier> events_;
  // Kept because the connection is made to the thread's event dispatcher, which outlives this
  // object; the destructor has to cut it by hand.
  QMetaObject::Connection beforeSleep_;
  // Set at the first failure, so that gone is called once even if both event paths notice the
  // loss.
  bool lost_ = false;
};

// Runs inside the first roundtrip of start, once for each global the compositor announces. Version
// 1 is bound whatever version is offered, so the listeners need no entries for later events. The
// first seat announced is kept and further ones are passed over.
void WaylandIdle::global(void* data, wl_registry* registry, uint32_t id, const char* interface, uint32_t) {
  auto* self = static_cast<WaylandIdle*>(data);
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && self->seat_ == nullptr) {
    self->seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, id, &wl_seat_interface, 1));
  } else if (std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0) {
    self->ext_ = static_cast<ext_idle_notifier_v1*>(wl_registry_bind(registry, id, &ext_idle_notifier_v1_interface, 1));
  } else if (std::strcmp(interface, org_kde_kwin_idle_interface.name) == 0) {
    self->kde_ = static_cast<org_kde_kwin_idle*>(wl_registry_bind(registry, id, &org_kde_kwin_idle_interface, 1));
  }
}

// Needs a Qt event dispatcher in the calling thread, since the connection is served from that
// thread's loop. On false the caller drops the object, and the destructor releases whatever had
// been bound by then.
bool WaylandIdle::start(int seconds) {
  registry_ = wl_display_get_registry(display_);
  wl_registry_add_listener(registry_, &kRegistryListener, this);
  // The roundtrip returns after the compositor has listed its globals, so a pointer still null
  // here means that the interface is not offered. A seat and one of the two idle protocols are
  // required.
  if (wl_display_roundtrip(display_) < 0 || seat_ == nullptr || (ext_ == nullptr && kde_ == nullptr)) return false;
  const uint32_t milliseconds = static_cast<uint32_t>(seconds) * 1000;
  // The newer protocol is the one compositors keep up; the older one only
  // where it is all there is.
  if (ext_ != nullptr) {
    if (kde_ != nullptr) {
      // Clearing the pointer as well keeps the destructor from destroying it twice and makes
      // name() give the newer protocol.
      org_kde_kwin_idle_destroy(kde_);
      kde_ = nullptr;
    }
    extNotification_ = ext_idle_notifier_v1_get_idle_notification(ext_, milliseconds, seat_);
    ext_idle_notification_v1_add_listener(extNotification_, &kExtListener, this);
  } else {
    kdeTimeout_ = org_kde_kwin_idle_get_idle_timeout(kde_, seat_, milliseconds);
    org_kde_kwin_idle_timeout_add_listener(kdeTimeout_, &kKdeListener, this);
  }
  // Sends the requests made above and waits for the compositor to handle them, so a protocol error
  // shows up here as a failed start rather than later as a lost connection.
  if (wl_display_roundtrip(display_) < 0) return false;

  events_ = std::make_unique<QSocketNotifier>(wl_display_get_fd(display_), QSocketNotifier::Read);
  QObject::connect(events_.get(), &QSocketNotifier::activated, [this] {
    // The socket is readable at this point, so the dispatch has something to read and does not
    // hold up the loop.
    if (wl_display_dispatch(display_) < 0) connectionLost();
  });
  // Events read along with other replies are handled before the loop sleeps.
  beforeSleep_ =
      QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, [this] {
        if (lost_) return;
        // The flush sends requests still in the buffer before the loop waits. EAGAIN only means
        // that the socket is full for now; the rest goes out on a later turn.
        if (wl_display_dispatch_pending(display_) < 0 || (wl_display_flush(display_) < 0 && errno != EAGAIN)) {
          connectionLost();
        }
      });
  return true;
}

void WaylandIdle::connectionLost() {
  if (lost_) return;
  lost_ = true;
  // A closed socket stays readable, so an enabled notifier would fire again on every turn of the
  // loop.
  events_->setEnabled(false);
  callbacks_.gone("the Wayland compositor went away");
}

// The order matters: first both event sources are cut, so that no handler runs on a half-destroyed
// object, then the protocol objects go, and the display they belong to goes last. The null checks
// serve a start that stopped halfway.
WaylandIdle::~WaylandIdle() {
  QObject::disconnect(beforeSleep_);
  events_.reset();
  if (extNotification_ != nullptr) ext_idle_notification_v1_destroy(extNotification_);
  if (kdeTimeout_ != nullptr) org_kde_kwin_idle_timeout_release(kdeTimeout_);
  if (ext_ != nullptr) ext_idle_notifier_v1_destroy(ext_);
  if (kde_ != nullptr) org_kde_kwin_idle_destroy(kde_);
  if (seat_ != nullptr) wl_seat_destroy(seat_);
  if (registry_ != nullptr) wl_registry_destroy(registry_);
  wl_display_disconnect(display_);
}

// ---- GNOME: an idle watch of the timeout on mutter's idle monitor, and
// ---- for every idle period a watch that fires once on the next input.

const QString kMutterService = QStringLiteral("org.gnome.Mutter.IdleMonitor");
const QString kMutterPath = QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core");
const QString kMutterInterface = QStringLiteral("org.gnome.Mutter.IdleMonitor");
// The longest that one addWatch call may block the event loop.
constexpr int kBusTimeoutMs = 5000;

class MutterIdle : public IdleSignal {
 public:
  explicit MutterIdle(IdleSignalCallbacks callbacks)
      : callbacks_(std::move(callbacks)),
        fired_([this](const QDBusMessage& message) { watchFired(message); }),
        busLost_([this](const QDBusMessage&) { callbacks_.gone("the session bus went away"); }) {}
  ~MutterIdle() override;
  const char* name() const override { return "org.gnome.Mutter.IdleMonitor"; }

  bool start(int seconds);

 private:
  void watchFired(const QDBusMessage& message);
  // Adds a watch through METHOD with ARGUMENTS; 0 when the monitor refused.
  uint addWatch(const char* method, const QVariantList& arguments);

  IdleSignalCallbacks callbacks_;
  BusSignalReceiver fired_;
  BusSignalReceiver busLost_;
  std::unique_ptr<QDBusServiceWatcher> monitorWatch_;
  // Stays the same from start to destruction and serves all idle periods.
  uint idleWatch_ = 0;
  // Nonzero only from the start of an idle period until the input that ends it.
  uint activeWatch_ = 0;
};

// Blocks until the reply comes. A timeout, an error reply and a reply without arguments all give
// 0, which this class uses throughout for "no watch".
uint MutterIdle::addWatch(const char* method, const QVariantList& arguments) {
  QDBusMessage call = QDBusMessage::createMethodCall(kMutterService, kMutterPath, kMutterInterface, method);
  call.setArguments(arguments);
  const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, kBusTimeoutMs);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return 0;
  return reply.arguments().front().toUInt();
}

bool MutterIdle::start(int seconds) {
  if (!sessionBusAnswers()) return false;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface()->isServiceRegistered(kMutterService).value()) return false;
  // The signal is connected first, so that no firing is missed.
  bus.connect(kMutterService, kMutterPath, kMutterInterface, "WatchFired", &fired_, SLOT(receive(QDBusMessage)));
  // The monitor expects an unsigned 64-bit number of milliseconds, and the type inside the
  // QVariant decides what goes over the bus, so the cast is part of the call: 300 seconds are sent
  // as the 64-bit value 300000.
  idleWatch_ = addWatch("AddIdleWatch", {QVariant::fromValue(static_cast<qulonglong>(seconds) * 1000)});
  if (idleWatch_ == 0) return false;
  // The monitor can leave the bus while the bus itself stays up; its watches are lost with it, so
  // that counts as the end of this source.
  monitorWatch_ =
      std::make_unique<QDBusServiceWatcher>(kMutterService, bus, QDBusServiceWatcher::WatchForUnregistration);
  QObject::connect(monitorWatch_.get(), &QDBusServiceWatcher::serviceUnregistered,
                   [this] { callbacks_.gone("GNOME's idle monitor went away"); });
  // The bus library's own word that the session bus closed the connection.
  bus.connect(QString(), "/org/freedesktop/DBus/Local", "org.freedesktop.DBus.Local", "Disconnected", &busLost_,
              SLOT(receive(QDBusMessage)));
  return true;
}

// Sorts a firing by its watch number; a number that matches neither watch is ignored.
void MutterIdle::watchFired(const QDBusMessage& message) {
  if (message.arguments().isEmpty()) return;
  const uint watch = message.arguments().front().toUInt();
  if (watch == idleWatch_) {
    // A user-active watch fires once; each idle period gets a new one.
    if (activeWatch_ == 0) activeWatch_ = addWatch("AddUserActiveWatch", {});
    // Reported after the watch for the user's return has been requested, so the handler runs with
    // the end of the period already being looked for.
    callbacks_.idleChanged(true);
  } else if (watch != 0 && watch == activeWatch_) {
    // The fired watch is used up. Zero lets the next idle period add another, and the destructor
    // skip this one.
    activeWatch_ = 0;
    callbacks_.idleChanged(false);
  }
}

// Takes back the watches that still stand, without waiting for replies, so that destruction is not
// held up by a monitor that no longer answers.
MutterIdle::~MutterIdle() {
  for (uint watch : {idleWatch_, activeWatch_}) {
    if (watch == 0) continue;
    QDBusMessage call = QDBusMessage::createMethodCall(kMutterService, kMutterPath, kMutterInterface, "RemoveWatch");
    call.setArguments({watch});
    QDBusConnection::sessionBus().call(call, QDBus::NoBlock);
  }
}

// ---- X11: the server's count of milliseconds since the last input, read
// ---- when it could first reach the timeout.

class X11Idle : public IdleSignal {
 public:
  // Takes over the connection, which the destructor closes. The timeout is widened before it is
  // multiplied, so the product is not computed in int.
  X11Idle(xcb_connection_t* connection, xcb_window_t root, int seconds, IdleSignalCallbacks callbacks)
      : connection_(connection),
        root_(root),
        timeoutMs_(static_cast<qint64>(seconds) * 1000),
        callbacks_(std::move(callbacks)) {}
  ~X11Idle() override { xcb_disconnect(connection_); }
  const char* name() const override { return "MIT-SCREEN-SAVER"; }

  bool start();

 private:
  void check();
  void connectionLost();

  xcb_connection_t* connection_;
  xcb_window_t root_;
  qint64 timeoutMs_;
  IdleSignalCallbacks callbacks_;
  QTimer timer_;
  std::unique_ptr<QSocketNotifier> events_;
  // Not valid until the first check, which therefore has nothing to compare with and reports no
  // return of the user.
  QElapsedTimer sinceCheck_;
  qint64 lastIdleMs_ = 0;
  // The last state passed on; it makes the reports alternate, beginning with idle.
  bool reportedIdle_ = false;
  bool lost_ = false;
};

// Makes the first check itself, so a user who has already been away for the whole timeout is
// reported idle before this returns.
bool X11Idle::start() {
  // The reply belongs to xcb's own cache and must not be freed.
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection_, &xcb_screensaver_id);
  if (extension == nullptr || !extension->present) return false;
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, [this] { check(); });
  events_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_), QSocketNotifier::Read);
  // No events are selected on this connection; whatever arrives is read and freed to empty the
  // queue. The notifier is there to notice a server that closes the connection between two checks.
  QObject::connect(events_.get(), &QSocketNotifier::activated, [this] {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) std::free(event);
    if (xcb_connection_has_error(connection_)) connectionLost();
  });
  check();
  return !lost_;
}

// One look at the idle time: it reports a change, if there is one, and sets the timer for the next
// look. With a timeout of 300 s and 120 s of idleness so far, the next look comes in 180 s, the
// earliest moment the timeout can be reached.
void X11Idle::check() {
  xcb_screensaver_query_info_reply_t* info =
      xcb_screensaver_query_info_reply(connection_, xcb_screensaver_query_info(connection_, root_), nullptr);
  if (info == nullptr) {
    connectionLost();
    return;
  }
  const qint64 idleMs = info->ms_since_user_input;
  std::free(info);
  // Without input the idle time grows with the clock; a second less than
  // that means there was input since the last look.
  const bool inputSince = sinceCheck_.isValid() && idleMs + 1000 < lastIdleMs_ + sinceCheck_.elapsed();
  // Both values are renewed together, after the comparison, because the next look adds the time
  // passed since this one to the idle time found now.
  lastIdleMs_ = idleMs;
  sinceCheck_.start();
  // For example, the last look found 300000 ms and 300000 ms have passed since. Without input
  // about 600000 would be read; a reading of 40000 means that the user came back, so the idle
  // period ends here and the next look is due in 260000 ms.
  if (reportedIdle_ && inputSince) {
    reportedIdle_ = false;
    callbacks_.idleChanged(false);
  }
  // Tested after the return, so one look can end an old idle period and begin a new one when the
  // user came back briefly and has since been away for the full timeout.
  if (!reportedIdle_ && idleMs >= timeoutMs_) {
    reportedIdle_ = true;
    callbacks_.idleChanged(true);
  }
  // While the user is away the next look is a whole timeout later, to
  // notice the return of a user whom no saver showed (the session was
  // locked or inhibited); otherwise it is when the timeout could be reached.
  timer_.start(reportedIdle_ ? timeoutMs_ : timeoutMs_ - idleMs);
}

// Reached from a failed query as well as from the notifier, hence the guard.
void X11Idle::connectionLost() {
  if (lost_) return;
  lost_ = true;
  timer_.stop();
  if (events_) events_->setEnabled(false);
  callbacks_.gone("the X server went away");
}

// The 1 asks for an existing atom only: a name that no client has used on this server gives
// XCB_ATOM_NONE instead of being created. A failed request gives the same.
xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

}  // namespace

std::unique_ptr<IdleSignal> openWaylandIdle(int seconds, IdleSignalCallbacks callbacks) {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  // Without this test wl_display_connect would try its default socket name, and could reach a
  // compositor that this session was not started under.
  if (name == nullptr || *name == '\0') return nullptr;
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return nullptr;
  auto signal = std::make_unique<WaylandIdle>(display, std::move(callbacks));
  // Dropping the object here also closes the display.
  if (!signal->start(seconds)) return nullptr;
  return signal;
}

std::unique_ptr<IdleSignal> openMutterIdle(int seconds, IdleSignalCallbacks callbacks) {
  auto signal = std::make_unique<MutterIdle>(std::move(callbacks));
  if (!signal->start(seconds)) return nullptr;
  return signal;
}

std::unique_ptr<IdleSignal> openX11Idle(int seconds, IdleSignalCallbacks callbacks) {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') return nullptr;
  int screenNumber = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
  // xcb_connect does not return null on failure; it returns a connection in an error state, which
  // still has to be released with xcb_disconnect.
  if (xcb_connection_has_error(connection)) {
    xcb_disconnect(connection);
    return nullptr;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  // Walks to the screen named in DISPLAY: ":0.1" gives screen number 1, so one step is taken.
  for (int index = 0; index < screenNumber && screens.rem > 0; ++index) xcb_screen_next(&screens);
  if (screens.rem == 0) {
    xcb_disconnect(connection);
    return nullptr;
  }
  // From here on the object owns the connection, so a failed start needs no disconnect of its own.
  auto signal = std::make_unique<X11Idle>(connection, screens.data->root, seconds, std::move(callbacks));
  if (!signal->start()) return nullptr;
  return signal;
}

// Looks through the direct children of each screen's root for a window carrying the
// _SCREENSAVER_VERSION property, over a short-lived connection of its own. Without a usable
// display the answer is false.
bool xscreensaverRunning() {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') return false;
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  bool found = false;
  if (!xcb_connection_has_error(connection)) {
    const xcb_atom_t version = internAtom(connection, "_SCREENSAVER_VERSION");
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // If the atom does not exist, no window can carry the property, and the loop ends before the
    // first query.
    for (; version != XCB_ATOM_NONE && screens.rem > 0 && !found; xcb_screen_next(&screens)) {
      xcb_query_tree_reply_t* tree =
          xcb_query_tree_reply(connection, xcb_query_tree(connection, screens.data->root), nullptr);
      if (tree == nullptr) continue;
      const xcb_window_t* children = xcb_query_tree_children(tree);
      for (int index = 0; index < xcb_query_tree_children_length(tree) && !found; ++index) {
        // A length of 0 fetches no data, since the type alone tells whether the property is there:
        // it is none for a window without it. A window that closed in the meantime gives a null
        // reply and counts as no match.
        xcb_get_property_reply_t* property = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, children[index], version, XCB_ATOM_STRING, 0, 0), nullptr);
        found = property != nullptr && property->type == XCB_ATOM_STRING;
        std::free(property);
      }
      std::free(tree);
    }
  }
  // Needed on both paths, as a failed connection has to be released too.
  xcb_disconnect(connection);
  return found;
}
