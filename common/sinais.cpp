/*
 * Turns SIGINT and SIGTERM into the encerramentoPedido signal on the thread that owns the object.
 * bloquearNoProcesso must run before any thread starts. The constructor then reads those blocked
 * signals from a signalfd watched by a QSocketNotifier.
 */
#include "sinais.h"

#include <QSocketNotifier>

#include <csignal>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace dravo {

namespace {
sigset_t conjunto()
{
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGINT);
    sigaddset(&s, SIGTERM);
    return s;
}
}  // namespace

void SinaisEncerramento::bloquearNoProcesso()
{
    const sigset_t s = conjunto();
    pthread_sigmask(SIG_BLOCK, &s, nullptr);
}

SinaisEncerramento::SinaisEncerramento(QObject* parent) : QObject(parent)
{
    const sigset_t s = conjunto();
    // Non-blocking, so the read loop below stops once every pending signal has been taken.
    m_fd = ::signalfd(-1, &s, SFD_NONBLOCK | SFD_CLOEXEC);
    if (m_fd < 0)
        return;
    m_notificador = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notificador, &QSocketNotifier::activated, this, [this] {
        signalfd_siginfo info{};
        while (::read(m_fd, &info, sizeof info) == ssize_t(sizeof info))
            Q_EMIT encerramentoPedido(int(info.ssi_signo));
    });
}

SinaisEncerramento::~SinaisEncerramento()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

}  // namespace dravo
