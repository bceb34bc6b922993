// Hands the messages of a bus signal to a function: Qt's bus connections
// deliver signals to slots only.
#pragma once

#include <functional>

#include <QDBusMessage>
#include <QObject>

class BusSignalReceiver : public QObject {
  Q_OBJECT

 public:
  explicit BusSignalReceiver(std::function<void(const QDBusMessage&)> handler) : handler_(std::move(handler)) {}

 public slots:
  void receive(const QDBusMessage& message) { handler_(message); }

 private:
  std::function<void(const QDBusMessage&)> handler_;
};
