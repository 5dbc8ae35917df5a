/*
 * Resolves a file name inside a folder while tolerating differences in letter case, with the
 * executable's folder as the usual place to look.
 */
#include "arquivo_local.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace dravo {

QString arquivoNaPasta(const QString& pasta, const QString& nome)
{
    const QDir dir(pasta);
    const QString exato = dir.filePath(nome);
    // The exact name wins even when other entries differ from it only in case. The name-sorted
    // listing below makes the case-insensitive choice repeatable.
    if (QFileInfo::exists(exato))
        return exato;
    const QStringList entradas =
        dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& entrada : entradas) {
        if (entrada.compare(nome, Qt::CaseInsensitive) == 0)
            return dir.filePath(entrada);
    }
    return exato;
}

QString arquivoAoLadoDoExecutavel(const QString& nome)
{
    return arquivoNaPasta(QCoreApplication::applicationDirPath(), nome);
}

}  // namespace dravo
