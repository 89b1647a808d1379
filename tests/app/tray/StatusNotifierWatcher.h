#pragma once
// A minimal StatusNotifierWatcher (the registry that panels of KDE, GNOME's
// AppIndicator extension, Xfce and LXQt run on the session bus), exported by
// the test itself: it says a host is present and records the items that
// register. It answers from a thread of its own on a connection of its own,
// as a panel process would, so the item's blocking calls to it are answered
// while the main thread waits.

#include <QDBusConnection>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QStringList>
#include <QThread>

class StatusNotifierWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ IsStatusNotifierHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ ProtocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ RegisteredStatusNotifierItems)

public:
    // Registers the service and the object on `connection`; false when the
    // name is taken or the bus refuses.
    bool Register(QDBusConnection connection) {
        return connection.registerService("org.kde.StatusNotifierWatcher") &&
               connection.registerObject("/StatusNotifierWatcher", this,
                                         QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties |
                                             QDBusConnection::ExportAllSignals);
    }

    bool IsStatusNotifierHostRegistered() const { return true; }
    int ProtocolVersion() const { return 0; }
    QStringList RegisteredStatusNotifierItems() const {
        QMutexLocker lock(&mutex_);
        return items_;
    }

public slots:
    void RegisterStatusNotifierItem(const QString& service) {
        {
            QMutexLocker lock(&mutex_);
            items_.append(service);
        }
    }
    void RegisterStatusNotifierHost(const QString&) {}

private:
    mutable QMutex mutex_;
    QStringList items_;
};

// Runs a watcher in a thread of its own, registered on a connection of its
// own, for the life of this object.
class WatcherThread {
public:
    WatcherThread() {
        thread_.start();
        watcher_ = new StatusNotifierWatcher;
        watcher_->moveToThread(&thread_);
        bool registered = false;
        QMetaObject::invokeMethod(
            watcher_,
            [&] {
                registered = watcher_->Register(
                    QDBusConnection::connectToBus(QDBusConnection::SessionBus, "marquell-test-watcher"));
            },
            Qt::BlockingQueuedConnection);
        registered_ = registered;
    }
    ~WatcherThread() {
        // The watcher ends in its own thread.
        QMetaObject::invokeMethod(
            watcher_,
            [this] {
                QDBusConnection::disconnectFromBus("marquell-test-watcher");
                delete watcher_;
            },
            Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    WatcherThread(const WatcherThread&) = delete;
    WatcherThread& operator=(const WatcherThread&) = delete;
    bool Registered() const { return registered_; }
    QStringList Items() const { return watcher_->RegisteredStatusNotifierItems(); }

private:
    QThread thread_;
    StatusNotifierWatcher* watcher_ = nullptr;
    bool registered_ = false;
};
