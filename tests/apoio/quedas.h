#pragma once
// Outages in the middle of a cycle: an action run at an exact trace point of the cycle, a
// server of the test's own stopped there and started again while the service waits for
// it, and a store whose databases live on such servers.

#include "loja_online.h"
#include "servidores_proprios.h"

#include <QMetaObject>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>
#include <thread>

namespace dravo::teste {

// Runs an action once, at the `vez`-th time the cycle traces that exact text: on the
// cycle's own thread, before the statement that follows the trace point.
class NoTraco {
public:
    NoTraco(LojaOnline& l, QString traco, int vez, std::function<void()> acao);
    NoTraco(LojaOnline& l, QString traco, std::function<void()> acao) : NoTraco(l, std::move(traco), 1, std::move(acao)) {}
    NoTraco(const NoTraco&) = delete;
    NoTraco& operator=(const NoTraco&) = delete;
    ~NoTraco();
    bool aconteceu() const { return m_aconteceu; }

private:
    QMetaObject::Connection m_conexao;
    bool m_aconteceu = false;
    int m_vistas = 0;
};

// A server stopped (parar) at a trace point, and started again (iniciar) 1.5 s later by
// another thread while the service waits for it.
class Queda {
public:
    Queda(LojaOnline& l, const QString& traco, int vez, std::function<void()> parar, std::function<void()> iniciar);
    Queda(LojaOnline& l, const QString& traco, std::function<void()> parar, std::function<void()> iniciar)
        : Queda(l, traco, 1, std::move(parar), std::move(iniciar))
    {
    }
    ~Queda();
    bool caiu() const { return m_gatilho.aconteceu(); }

private:
    std::thread m_volta;
    NoTraco m_gatilho;
};

// A test connection whose server went away and came back.
void reabrir(QSqlDatabase db);

// The cycle's pieces of a store whose back office moves to a Firebird server of the
// test's own: the file seeded for the store passes to that server, with the test's
// connection to it, just before the service connects (the pieces are installed right
// before the start); then the service's own pieces are installed.
InstalacaoCiclo naRetaguardaPropria(LojaOnline* loja, ServidorFirebirdProprio& fb);

// While it lives, stores built take their point-of-sale databases from a MariaDB server
// of the test's own (the test environment points there).
class FrentePropria {
public:
    explicit FrentePropria(ServidorMariaDbProprio& frente);
    ~FrentePropria();
    FrentePropria(const FrentePropria&) = delete;
    FrentePropria& operator=(const FrentePropria&) = delete;

private:
    QList<std::pair<const char*, QByteArray>> m_antes;
};

// A store of kind Loja (built from OpcoesLojaOnline) whose back office is served by a
// Firebird server of the test's own.
template <class Loja>
struct NaRetaguardaPropria : Loja {
    explicit NaRetaguardaPropria(ServidorFirebirdProprio& fb) : Loja(opcoes(this, fb)) {}
    static OpcoesLojaOnline opcoes(NaRetaguardaPropria* self, ServidorFirebirdProprio& fb)
    {
        OpcoesLojaOnline o;
        o.instalar = naRetaguardaPropria(self, fb);
        return o;
    }
};

// A store of kind Loja whose point-of-sale databases live on a MariaDB server of the
// test's own.
template <class Loja>
std::unique_ptr<Loja> comFrentePropria(ServidorMariaDbProprio& frente)
{
    const FrentePropria ambiente(frente);
    return std::make_unique<Loja>();
}

}  // namespace dravo::teste
