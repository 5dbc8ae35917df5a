/*
 * Helpers that act at a chosen point of a cycle's trace. NoTraco runs an action once when the
 * store's Depuracao emits a matching line; Queda uses it to stop a server and start it again from
 * another thread. The rest point a store's databases at the test's own servers.
 */
#include "quedas.h"

#include "service/core/depuracao.h"

#include <QSqlError>
#include <QThread>

#include <stdexcept>

namespace dravo::teste {

NoTraco::NoTraco(LojaOnline& l, QString traco, int vez, std::function<void()> acao)
{
    // LojaOnline's own handler, connected first, has just appended the text.
    m_conexao = QObject::connect(&l.dep, &Depuracao::linha, [this, &l, traco, vez, acao](const QString&) {
        // The counter only grows on a matching trace. With vez 2, the first match leaves m_vistas
        // at 1 and returns, and the second reaches 2 and fires. After that, m_aconteceu keeps any
        // later match out.
        if (m_aconteceu || l.tracos.isEmpty() || l.tracos.last() != traco || ++m_vistas < vez)
            return;
        m_aconteceu = true;
        acao();
    });
}

// Disconnecting keeps the lambda, which holds this, from running after the object is gone.
NoTraco::~NoTraco() { QObject::disconnect(m_conexao); }

Queda::Queda(LojaOnline& l, const QString& traco, int vez, std::function<void()> parar, std::function<void()> iniciar)
    : m_gatilho(l, traco, vez, [this, parar = std::move(parar), iniciar = std::move(iniciar)] {
          parar();
          // The restart runs on its own thread, so the cycle's thread, which just called parar,
          // can go on and wait for the server.
          m_volta = std::thread([iniciar] {
              QThread::msleep(1500);
              iniciar();
          });
      })
{
}

Queda::~Queda()
{
    // Joining makes sure iniciar has finished before the Queda goes away.
    if (m_volta.joinable())
        m_volta.join();
}

void reabrir(QSqlDatabase db)
{
    db.close();
    if (!db.open())
        throw std::runtime_error(db.lastError().text().toStdString());
}

InstalacaoCiclo naRetaguardaPropria(LojaOnline* loja, ServidorFirebirdProprio& fb)
{
    return [loja, &fb](QuadroPassos& q, Contexto& s) {
        AmbienteLoja& amb = loja->amb;
        QSqlDatabase bo = amb.bo();
        // The connection is closed before host and port change, because the new settings only take
        // effect when it opens again.
        bo.close();
        bo.setHostName(fb.host());
        bo.setPort(fb.porta());
        reabrir(bo);
        VizirRecord r = amb.vizir();
        r.definirValor(1, QStringLiteral("%1:%2").arg(fb.host()).arg(fb.porta()));
        r.definirValor(5, amb.caminhoRetaguarda());
        amb.gravarVizir(r);
        instalarPecasDoServico(q, s);
    };
}

FrentePropria::FrentePropria(ServidorMariaDbProprio& frente)
{
    const std::pair<const char*, QByteArray> valores[] = {
        {"DRAVO_TEST_MYSQL_HOST", frente.host().toUtf8()},
        {"DRAVO_TEST_MYSQL_PORT", QByteArray::number(frente.porta())},
        {"DRAVO_TEST_MYSQL_USER", "dravo"},
        {"DRAVO_TEST_MYSQL_PASSWORD", "dravo"},
    };
    for (const auto& [nome, valor] : valores) {
        // The earlier value is kept so the destructor can put it back.
        m_antes.append({nome, qgetenv(nome)});
        qputenv(nome, valor);
    }
}

FrentePropria::~FrentePropria()
{
    for (const auto& [nome, valor] : m_antes)
        qputenv(nome, valor);
}

}  // namespace dravo::teste
