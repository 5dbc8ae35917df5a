#pragma once
// What business code is given: the three connections with the back office's dialect, the
// store's identity and the session's facts, the clock, the debug trace, the occurrence
// log and the events for the window. Business code takes a Contexto, never the service
// object: it cannot start, close or switch the service, and it tells the window only
// through events (PortaJanela).
//
// The service (service/shell, Servico) is the context of the running program; its
// overrides of the life hooks below tie a cycle to the service's switch, programmed
// shutdown and heartbeat.

#include "estado_processo.h"
#include "pedidos.h"
#include "porta_janela.h"
#include "registro_ocorrencias.h"
#include "common/mail_settings.h"
#include "service/data/conexoes.h"
#include "service/data/configuracao.h"
#include "service/util/host_info.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>

namespace dravo {

class Depuracao;

// Facts that cannot change within a session or between two tax-binding checks: read
// once and kept here; the cycle forgets them at switch-on and before every cycle, so a
// change made meanwhile is seen by the next cycle.
// Facts read once and taken as they are until the next cycle: every cycle starts and
// ends by forgetting them.
struct FatosSessao {
    std::optional<int> versaoFrente;  // pf_loja.versao
    QHash<quint64, int> terminaisNfce;  // VerificaNFCE answers by (store, terminal)
    // The store's registers as the running cycle reads them (Contexto::consultaDoCiclo),
    // by connection, statement and values; kept only while a cycle runs.
    QHash<QString, QList<QVariantList>> consultas;
    int ciclosEmCurso = 0;
    void esquecer()
    {
        versaoFrente.reset();
        terminaisNfce.clear();
        consultas.clear();
    }
    // While it lives a cycle runs: the look-ups it keeps are forgotten when it ends.
    class Ciclo {
    public:
        explicit Ciclo(FatosSessao& f) : m_f(f) { ++m_f.ciclosEmCurso; }
        ~Ciclo()
        {
            if (--m_f.ciclosEmCurso == 0)
                m_f.consultas.clear();
        }
        Ciclo(const Ciclo&) = delete;
        Ciclo& operator=(const Ciclo&) = delete;

    private:
        FatosSessao& m_f;
    };
    static quint64 chave(int loja, int pdv) { return (quint64(quint32(loja)) << 32) | quint32(pdv); }
};

// The company's cash customer (CliCliAVista): the TAB_CLIENTE row of the cash-sale partner.
struct ClienteAVista {
    int codigo = 0;  // COD_PARCEIRO
    QString nome;    // DES_PARCEIRO
    QString cgcCpf;  // NUM_CGC_CPF
};

// A store of the point-of-sale store list (pf_loja).
struct LojaFrente {
    LojaVexa nroloja;
    QString cgc;
    QString razao;
    QString nomeFantasia;
};

class Contexto {
public:
    using Relogio = std::function<QDateTime()>;

    // agora: the clock (the system's when empty); sufixoConexao tells apart the
    // connections of several contexts in one process.
    Contexto(PortaJanela& porta, Depuracao& depuracao, Relogio agora, IdentidadeMaquina maquina,
             const QString& sufixoConexao);
    virtual ~Contexto();
    Contexto(const Contexto&) = delete;
    Contexto& operator=(const Contexto&) = delete;

    EstadoProcesso estado;
    ConfiguracaoServico cfg;
    ConexaoRetaguarda DM;
    ConexaoFrente DMVexa;

    RegistroOcorrencias& log() { return m_log; }
    Depuracao& depuracao() { return m_depuracao; }
    PortaJanela& porta() { return m_porta; }
    QDateTime agora() const { return m_agora(); }
    const IdentidadeMaquina& maquina() const { return m_maquina; }
    // Current row of the point-of-sale store list (the store identified at start).
    const std::optional<LojaFrente>& lojaAtual() const { return m_lojaAtual; }
    // The cash customer, opened at start; empty when it is not registered.
    std::optional<ClienteAVista> CliCliAVista;

    // Version of the point-of-sale database (pf_loja.versao), read now; 0 on error (recorded).
    int RetornaVersaoVexa();
    // The same as a fact of the session (read once; an error is not kept).
    int versaoFrente();
    FatosSessao& fatos() { return m_fatos; }
    // The rows of a look-up of the store's registers that a cycle takes as they stand when
    // it first asks (terminals, payment keys, closing dates, the day's opening): read once
    // per cycle, each row's values in the statement's order. Outside a cycle (a screen's
    // action) it is read every time. An error is not kept.
    QList<QVariantList> consultaDoCiclo(Conexao& conexao, const QString& sql, const QList<ParametroSql>& parametros);
    // Its first row's first value (an invalid QVariant when no row came).
    QVariant valorDoCiclo(Conexao& conexao, const QString& sql, const QList<ParametroSql>& parametros);
    // The service changed what a look-up answers: the next asking reads it again.
    void esquecerDoCiclo(const Conexao& conexao, const QString& sql, const QList<ParametroSql>& parametros);

    // The e-commerce orders of the receipts (see pedidos.h); a piece may put its own in
    // place (nullptr: back to the default, no orders).
    PedidosCupom& pedidos() { return *m_pedidos; }
    void definirPedidos(PedidosCupom* pedidos) { m_pedidos = pedidos ? pedidos : &m_pedidosPadrao; }

    // The service's life as a cycle meets it. A context that is no running service (a
    // test's, the viewer's) has no switch, no programmed shutdown and no heartbeat: these
    // defaults answer "go on" and do nothing.
    // Whether the programmed shutdown time has come (the service then closes).
    virtual bool executaFechamentoAutomatico() { return false; }
    // Whether a close or a switch-off was asked (a cycle stops at its next receipt).
    virtual bool paradaPedida() const { return false; }
    // The instance heartbeat (TAB_INSTANCIA_ONLINE).
    virtual void atualizaVerificacao() {}
    // The operator's mail switch (parameters page, "enviaEmail" of DRAVOVEXA.ini) and the
    // outgoing mail server (section [Email]), read when a message is to go. A context
    // that is no running service mails nothing.
    virtual bool enviaEmail() const { return false; }
    virtual ConfiguracaoCorreio configuracaoCorreio() const { return {}; }

protected:
    PortaJanela& m_porta;
    Depuracao& m_depuracao;
    Relogio m_agora;
    IdentidadeMaquina m_maquina;
    RegistroOcorrencias m_log;
    std::optional<LojaFrente> m_lojaAtual;
    FatosSessao m_fatos;
    PedidosCupom m_pedidosPadrao;
    PedidosCupom* m_pedidos = &m_pedidosPadrao;
};

}  // namespace dravo
