#pragma once
// One copy per executable file name on this machine (the service and the viewer): an exclusive lock on a file named
// after the executable in the system's temporary folder. The lock belongs to the open
// file, so a copy that crashed leaves nothing that blocks the next start.

#include <QString>

namespace dravo {

class TravaInstancia {
public:
    TravaInstancia() = default;
    ~TravaInstancia();
    TravaInstancia(const TravaInstancia&) = delete;
    TravaInstancia& operator=(const TravaInstancia&) = delete;

    // nome: the executable's file name without its folder. False when another live
    // process holds the lock (or the lock file cannot be opened: *erro says why).
    bool adquirir(const QString& nome, QString* erro = nullptr);
    static QString caminhoTrava(const QString& nome);

    // Whether a live process holds the lock of `nome` now (another program asking whether
    // this one runs). Looks without taking the lock, so a copy starting at that moment is
    // never refused because of the question. *pid: the holder, when it can be told.
    static bool emUso(const QString& nome, qint64* pid = nullptr);

private:
    int m_fd = -1;
};

}  // namespace dravo
