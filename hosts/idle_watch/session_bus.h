// What the session's buses say about locking and idle inhibitors, and the
// request to lock: GNOME's and KDE's lock screens (org.gnome.ScreenSaver,
// org.freedesktop.ScreenSaver: GetActive, ActiveChanged), logind's session
// (LockedHint, the Lock signal, Lock), GNOME's session manager's idle
// inhibitors, and, where no desktop serves org.freedesktop.ScreenSaver,
// that service's Inhibit and UnInhibit served here, so that the programs
// that ask it to hold idle off (players, browsers) are heard.
#pragma once

#include <functional>
#include <map>
#include <memory>

#include <QDBusContext>
#include <QObject>
#include <QString>

// Whether the session bus, and the system bus, answer within a short time
// limit, asked once: a bus that accepts and never answers would hold the
// watcher's first call for ever. Without an answer the watcher goes on
// without that bus.
bool sessionBusAnswers();
bool systemBusAnswers();

struct SessionCallbacks {
  std::function<void(bool locked)> lockChanged;
  std::function<void()> lockRequested;
  std::function<void(bool inhibited)> inhibitChanged;
};

// The org.freedesktop.ScreenSaver service of a session whose desktop has
// none: inhibitors by cookie, each dropped when the program that asked
// leaves the bus.
class InhibitService : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

 public:
  explicit InhibitService(std::function<void(bool)> inhibitChanged);
  void setSaverActive(bool active);

 public slots:
  uint Inhibit(const QString& application, const QString& reason);
  void UnInhibit(uint cookie);
  bool GetActive() const { return saverActive_; }

 signals:
  void ActiveChanged(bool active);

 private:
  void dropOwner(const QString& owner);
  void changed(bool wasInhibited);

  std::function<void(bool)> inhibitChanged_;
  std::map<uint, QString> inhibitors_;  // cookie to the asking connection
  uint nextCookie_ = 1;
  bool saverActive_ = false;
};

class SessionWatch {
 public:
  explicit SessionWatch(SessionCallbacks callbacks);
  ~SessionWatch();

  bool locked() const { return gnomeLocked_ || kdeLocked_ || logindLocked_; }
  bool inhibited() const { return gnomeInhibited_ || kdeInhibited_ || serviceInhibited_; }
  // Asks logind to lock this session; false, with `error` set, when there
  // is no logind session to ask.
  bool lockSession(QString& error);
  // Tells the programs that ask org.freedesktop.ScreenSaver whether the
  // saver shows, where that service is served here.
  void setSaverActive(bool active);

 private:
  struct Parts;
  void setLock(bool& part, bool value);
  void setInhibit(bool& part, bool value);
  void readGnomeLock();
  void readKdeLock();
  void readGnomeInhibitors();
  void readKdeInhibitors();
  void watchLogind();

  SessionCallbacks callbacks_;
  std::unique_ptr<Parts> parts_;
  bool gnomeLocked_ = false;
  bool kdeLocked_ = false;
  bool logindLocked_ = false;
  bool gnomeInhibited_ = false;
  bool kdeInhibited_ = false;
  bool serviceInhibited_ = false;
  QString sessionPath_;
};
