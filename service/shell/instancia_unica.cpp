/*
 * Holds an exclusive, non-blocking flock on a file in the temp folder named after the given name,
 * so a second process using the same name fails adquirir. The lock lasts as long as the descriptor
 * stays open.
 */
#include "instancia_unica.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dravo {

TravaInstancia::~TravaInstancia()
{
    if (m_fd >= 0)
        ::close(m_fd);  // releases the lock
}

QString TravaInstancia::caminhoTrava(const QString& nome)
{
    QString seguro = nome;
    // A name such as "a/b" becomes "a_b.lock", which keeps the file directly in the temp folder.
    seguro.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QDir(QDir::tempPath()).filePath(seguro + QStringLiteral(".lock"));
}

bool TravaInstancia::adquirir(const QString& nome, QString* erro)
{
    const QByteArray caminho = QFile::encodeName(caminhoTrava(nome));
    // Readable by every user: a read-only descriptor is enough to take the lock.
    const mode_t anterior = ::umask(0);
    int fd = ::open(caminho.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ::umask(anterior);
    if (fd < 0)
        fd = ::open(caminho.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (erro)
            *erro = QStringLiteral("Não foi possível abrir %1: %2")
                        .arg(QString::fromLocal8Bit(caminho), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // A failed lock returns false and leaves erro untouched; the caller reads that as "another
    // copy is running".
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

}  // namespace dravo
