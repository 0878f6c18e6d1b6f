// SPDX-License-Identifier: Apache-2.0
#include "net/Keyring.h"

#include <QCoreApplication>
#include <QThread>
#include <qt6keychain/keychain.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "settings/DataProtection.h"

using presslet::settings::WipeSecret;

namespace presslet::net {
namespace {

// The keyring's entries are filed under this service name.
constexpr const char kService[] = "Presslet";
// A keyring that asks to be unlocked may take its time; past this the
// encrypted store answers instead.
constexpr auto kAnswerTimeout = std::chrono::seconds(20);

std::atomic<bool> g_bUseDesktop{false};

void WipeBytes(QByteArray& bytes)
{
    if (!bytes.isEmpty())
        bytes.fill('\0');
    bytes.clear();
}

// One call's result, shared with the keyring thread, which may still
// answer after the caller stopped waiting.
// The inputs are written and read under the lock as well: the thread
// sanitizer cannot see the hand-over through Qt's event queue.
struct Call {
    std::mutex lock;
    std::condition_variable done;
    // In.
    bool bWrite = false;
    std::string sKey;
    std::string sIn;
    // Out.
    bool bDone = false;
    KeyringResult result = KeyringResult::kNoKeyring;
    std::string sSecret;
    ~Call()
    {
        WipeSecret(sIn);
        WipeSecret(sSecret);
    }
};

// QtKeychain's jobs and the library under it (libsecret's answers come
// through the thread's own main loop) belong to one thread of ours, so that
// any caller can block on them, the user-interface thread included.
class CDesktopKeyring final : public IKeyring
{
public:
    KeyringResult Read(const std::string& sKey, std::string& sSecret) override
    {
        return Run(false, sKey, sSecret);
    }

    KeyringResult Write(const std::string& sKey, const std::string& sSecret) override
    {
        std::string copy = sSecret;
        const KeyringResult r = Run(true, sKey, copy);
        WipeSecret(copy);
        return r;
    }

    // Called as the application object goes: its threads must end first.
    static void Stop()
    {
        CDesktopKeyring& k = Instance();
        std::lock_guard<std::mutex> guard(k.m_lock);
        if (k.m_pThread == nullptr)
            return;
        k.m_pThread->quit();
        k.m_pThread->wait();
        delete k.m_pThread;
        k.m_pThread = nullptr;
        k.m_pContext = nullptr; // deleted with the thread's end
    }

    static CDesktopKeyring& Instance()
    {
        static CDesktopKeyring keyring;
        return keyring;
    }

private:
    // The object the keyring thread runs calls on; null when none can be
    // had.
    QObject* Context()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_pContext != nullptr)
            return m_pContext;
        if (QCoreApplication::instance() == nullptr)
            return nullptr;
        m_pThread = new QThread;
        m_pThread->setObjectName(QStringLiteral("keyring"));
        m_pContext = new QObject;
        m_pContext->moveToThread(m_pThread);
        QObject::connect(m_pThread, &QThread::finished, m_pContext, &QObject::deleteLater);
        m_pThread->start();
        // Each application object calls the routines once; a later one
        // (tests make several) needs its own.
        qAddPostRoutine(&CDesktopKeyring::Stop);
        return m_pContext;
    }

    KeyringResult Run(bool bWrite, const std::string& sKey, std::string& sSecret)
    {
        QObject* context = Context();
        if (context == nullptr)
            return KeyringResult::kNoKeyring;
        auto call = std::make_shared<Call>();
        {
            std::lock_guard<std::mutex> guard(call->lock);
            call->bWrite = bWrite;
            call->sKey = sKey;
            if (bWrite)
                call->sIn = sSecret;
        }
        {
            std::lock_guard<std::mutex> guard(m_queueLock);
            m_queue.push_back(call);
        }
        // Only plain data goes to the keyring thread, and through a queue of
        // ours: the thread sanitizer cannot follow Qt's event queue.
        const bool posted = QMetaObject::invokeMethod(
            context,
            [this]() {
                std::shared_ptr<Call> call;
                {
                    std::lock_guard<std::mutex> guard(m_queueLock);
                    if (m_queue.empty())
                        return;
                    call = m_queue.front();
                    m_queue.pop_front();
                }
                QString key;
                QByteArray data;
                bool bWrite = false;
                {
                    std::lock_guard<std::mutex> guard(call->lock);
                    bWrite = call->bWrite;
                    key = QString::fromStdString(call->sKey);
                    data = QByteArray(call->sIn.data(), static_cast<qsizetype>(call->sIn.size()));
                    WipeSecret(call->sIn);
                }
                QKeychain::Job* job = nullptr;
                if (bWrite) {
                    auto* w = new QKeychain::WritePasswordJob(QLatin1String(kService));
                    w->setTextData(QString::fromUtf8(data));
                    job = w;
                } else {
                    job = new QKeychain::ReadPasswordJob(QLatin1String(kService));
                }
                WipeBytes(data);
                // Never a plain file in place of a keyring.
                job->setInsecureFallback(false);
                job->setAutoDelete(true);
                job->setKey(key);
                QObject::connect(
                    job, &QKeychain::Job::finished, job, [call, bWrite](QKeychain::Job* j) {
                        KeyringResult r = KeyringResult::kNoKeyring;
                        std::string secret;
                        if (j->error() == QKeychain::NoError) {
                            r = KeyringResult::kOk;
                            if (!bWrite) {
                                QByteArray utf8 = static_cast<QKeychain::ReadPasswordJob*>(j)
                                                      ->textData()
                                                      .toUtf8();
                                secret.assign(utf8.constData(),
                                              static_cast<std::size_t>(utf8.size()));
                                WipeBytes(utf8);
                            }
                        } else if (j->error() == QKeychain::EntryNotFound) {
                            r = KeyringResult::kNotFound;
                        }
                        std::lock_guard<std::mutex> guard(call->lock);
                        call->result = r;
                        call->sSecret.swap(secret);
                        call->bDone = true;
                        call->done.notify_all();
                    });
                job->start();
            },
            Qt::QueuedConnection);
        if (!posted) {
            std::lock_guard<std::mutex> guard(m_queueLock);
            m_queue.erase(std::remove(m_queue.begin(), m_queue.end(), call), m_queue.end());
            return KeyringResult::kNoKeyring;
        }
        std::unique_lock<std::mutex> lock(call->lock);
        if (!call->done.wait_for(lock, kAnswerTimeout, [&call] { return call->bDone; }))
            return KeyringResult::kNoKeyring;
        if (!bWrite && call->result == KeyringResult::kOk) {
            WipeSecret(sSecret);
            sSecret.swap(call->sSecret);
        }
        return call->result;
    }

    std::mutex m_lock;
    std::mutex m_queueLock;
    std::deque<std::shared_ptr<Call>> m_queue;
    QThread* m_pThread = nullptr;
    QObject* m_pContext = nullptr;
};

} // namespace

IKeyring& DesktopKeyring()
{
    return CDesktopKeyring::Instance();
}

void UseDesktopKeyring(bool bUse)
{
    g_bUseDesktop.store(bUse);
}

IKeyring* DefaultKeyring()
{
    return g_bUseDesktop.load() ? &DesktopKeyring() : nullptr;
}

std::string KeyringFallbackNote()
{
    return QCoreApplication::translate("CNetConnect",
                                       "No desktop keyring answered: passwords are kept in "
                                       "Presslet's own encrypted store")
        .toStdString();
}

} // namespace presslet::net
