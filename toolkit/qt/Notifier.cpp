#include "toolkit/Notifier.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <cstdio>
#include <map>
#include <optional>
#include <set>

#include "toolkit/Form.h"

namespace vq {
namespace {

constexpr const char* Service = "org.freedesktop.Notifications";
constexpr const char* ObjectPath = "/org/freedesktop/Notifications";
// The notification service's urgency hint: 1 normal, 2 critical (0 would be low).
constexpr unsigned char NormalUrgency = 1;
constexpr unsigned char CriticalUrgency = 2;
// A service that does not answer within this long is taken for none.
constexpr int CallTimeoutMs = 5000;

}  // namespace

// Lives on the main thread with the form: the service's answers come back there through the
// event loop, so nothing is shared with another thread.
struct TNotifier::Impl {
  TForm* form = nullptr;
  QString icon;
  QDBusConnection bus = QDBusConnection::sessionBus();
  QObject context;  // the answers' connections go with it
  // The service's number for each notification it showed.
  std::map<std::uint64_t, unsigned> shown;
  // Notifications whose first answer is still due, and what is to replace them once it comes.
  std::set<std::uint64_t> awaited;
  std::map<std::uint64_t, TNotification> replacements;
  bool told = false;

  void Tell(const QString& why) {
    if (told) return;
    told = true;
    std::fprintf(stderr,
                 "velquor-location-optimizer: no desktop notifications: %s (the measuring goes "
                 "on)\n",
                 why.toLocal8Bit().constData());
    std::fflush(stderr);
  }

  void Send(const TNotification& notification) {
    QDBusMessage call = QDBusMessage::createMethodCall(Service, ObjectPath, Service, "Notify");
    QVariantMap hints;
    hints.insert("urgency", QVariant::fromValue<unsigned char>(
                                notification.critical ? CriticalUrgency : NormalUrgency));
    const QString entry = QGuiApplication::desktopFileName();
    if (!entry.isEmpty()) hints.insert("desktop-entry", entry);
    const auto found = shown.find(notification.number);
    const unsigned replaces = found == shown.end() ? 0u : found->second;
    // The form's caption as it is now: the notifier may have been made before it was set.
    QString appName = QString::fromStdString(form->Caption());
    if (appName.isEmpty()) appName = QCoreApplication::applicationName();
    call << appName << replaces << icon << QString::fromStdString(notification.summary)
         << QString::fromStdString(notification.body) << QStringList() << hints << -1;
    awaited.insert(notification.number);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, CallTimeoutMs), &context);
    const std::uint64_t number = notification.number;
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &context,
                     [this, number](QDBusPendingCallWatcher* done) {
                       done->deleteLater();
                       Answered(number, *done);
                     });
  }

  void Answered(std::uint64_t number, const QDBusPendingReply<unsigned>& reply) {
    awaited.erase(number);
    if (reply.isError()) {
      Tell(reply.error().message());
    } else {
      shown[number] = reply.value();
    }
    const auto next = replacements.find(number);
    if (next == replacements.end()) return;
    const TNotification replacement = next->second;
    replacements.erase(next);
    Send(replacement);
  }
};

TNotifier::TNotifier(TForm& form) : impl_(std::make_unique<Impl>()) {
  impl_->form = &form;
  // The icon the desktop entry names, which the package installs into the icon theme.
  impl_->icon = QGuiApplication::desktopFileName();
  if (!impl_->bus.isConnected()) impl_->Tell("no session bus");
}

TNotifier::~TNotifier() = default;

bool TNotifier::Show(const TNotification& notification) {
  if (!impl_->bus.isConnected()) return false;
  // A replacement before the service has numbered the first one waits for that number.
  if (impl_->awaited.count(notification.number) != 0) {
    impl_->replacements.insert_or_assign(notification.number, notification);
    return true;
  }
  impl_->Send(notification);
  return true;
}

}  // namespace vq
