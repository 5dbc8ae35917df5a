/*
 * Turns the engine's queued signals into lines for a process without a window. Ordinary events go
 * through saida to standard output with a date and time prefix, while failures and message boxes
 * go through erro to standard error. Both flatten line breaks with umaLinha, so each event stays
 * on one line. terminar ends the event loop at most once, with the status of whichever comes
 * first: the close sequence, an incomplete start or the engine's own end request. aoSinal raises
 * the engine's stop flag and queues its close sequence only once.
 */
#include "frente_headless.h"

#include "service/core/depuracao.h"
#include "engine.h"
#include "service/core/registro_ocorrencias.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>

namespace dravo {

namespace {
// Keeps one event on one output line, so "a\r\nb" becomes "a | b". The CRLF pair is replaced first
// so that it does not turn into two separators.
QString umaLinha(QString texto)
{
    texto.replace(QLatin1String("\r\n"), QLatin1String(" | "));
    texto.replace(QLatin1Char('\n'), QLatin1String(" | "));
    texto.replace(QLatin1Char('\r'), QLatin1String(" | "));
    return texto;
}
}  // namespace

FrenteHeadless::FrenteHeadless(Engine& engine, Depuracao& depuracao, QObject* parent)
    : QObject(parent), m_engine(engine)
{
    // Every connection is queued: the engine emits on its own thread, and these lambdas then run
    // on this object's thread in emission order.
    const auto q = Qt::QueuedConnection;
    connect(&engine, &Engine::informacaoAlterada, this, [this](const QString& t) {
        // An empty activity text is not printed, unlike the caption below, which is printed even
        // when empty.
        if (!t.isEmpty())
            saida(t);
    }, q);
    connect(&engine, &Engine::legendaAlterada, this, [this](const QString& t) { saida(t); }, q);
    connect(&engine, &Engine::mensagemSolicitada, this,
            [this](const Mensagem& m) { erro(m.titulo + QStringLiteral(": ") + m.texto); }, q);
    connect(&engine, &Engine::encerramentoSolicitado, this, [this](int codigo) { terminar(codigo); }, q);
    connect(&engine, &Engine::onlineAlterado, this,
            [this](bool on) { saida(on ? QStringLiteral("Online") : QStringLiteral("Offline")); }, q);
    connect(&engine, &Engine::ocorrenciaRegistrada, this, [this](const OcorrenciaInfo& o) {
        const QString linha = QStringLiteral("Ocorrência [%1] %2 | %3 | %4 | PDV %5 Cupom %6")
                                  .arg(rotuloTipoOcorrencia(o.tipo), o.titulo, o.excecao, o.texto)
                                  .arg(o.pdv)
                                  .arg(o.cupom);
        // An occurrence that could not be stored goes to standard error with its SQL appended.
        if (o.gravada)
            saida(linha);
        else
            erro(QStringLiteral("Ocorrência NÃO gravada no banco: ") + linha + QStringLiteral(" | ") + o.sql);
    }, q);
    connect(&engine, &Engine::atividadeRegistrada, this, [this](const AtividadeInfo& a) {
        const QString linha = QStringLiteral("Log [%1] Loja %2: %3").arg(a.usuario).arg(a.codLoja).arg(a.mensagem);
        if (a.gravada)
            saida(linha);
        else
            erro(QStringLiteral("Log NÃO gravado no banco: ") + linha);
    }, q);
    connect(&engine, &Engine::inicioFinalizado, this, [this](const InicioConcluido& i) {
        // A start that did not connect ends the process with kInicioIncompleto (3), unless
        // terminar already ran.
        if (i.conectado)
            saida(QStringLiteral("Serviço iniciado para a loja %1: bancos da retaguarda e do frente de caixa "
                                 "conectados, instância registrada.").arg(i.codLoja));
        else
            terminar(kInicioIncompleto);
    }, q);
    connect(&engine, &Engine::fechamentoConcluido, this, [this] { terminar(0); }, q);
    connect(&engine, &Engine::cicloConcluido, this, [this](const ResumoCiclo& r) {
        // Cycles that read no coupon print nothing, so an idle service stays quiet.
        if (r.lidos > 0)
            saida(QStringLiteral("Ciclo: %1 cupons lidos, %2 transferidos, %3 ignorados (marcados como lidos), %4 retidos")
                      .arg(r.lidos).arg(r.transferidos).arg(r.ignorados).arg(r.retidos));
    }, q);
    // The binding check runs before every cycle: its list is printed when it changes.
    connect(&engine, &Engine::tributacoesAvisadas, this, [this](const AvisoTributacoes& aviso) {
        // Only a finished check is printed; other notice kinds are ignored here.
        if (aviso.tipo != AvisoTributacoes::Tipo::Verificada)
            return;
        QStringList linhas;
        for (const TributacaoDivergente& d : aviso.divergencias)
            linhas << QStringLiteral("  Praxal %1 (PDV %2) ICMS %3 | Frente %4 ICMS %5")
                          .arg(d.COD_TRIB_INT_PRAXAL, d.COD_TRIB_PRAXAL, d.VAL_ICMS_RET, d.COD_TRIB_PDV, d.VAL_ICMS_FRNT);
        // The list starts empty, so an empty first check matches it and prints nothing; "nenhuma"
        // appears only when a non-empty list becomes empty, and a repeated identical list is never
        // printed again.
        if (linhas == m_divergencias)
            return;
        m_divergencias = linhas;
        if (linhas.isEmpty()) {
            saida(QStringLiteral("Tributações Divergentes: nenhuma"));
            return;
        }
        saida(QStringLiteral("Tributações Divergentes: %1").arg(linhas.size()));
        for (const QString& l : linhas)
            saida(l, false);
    }, q);
    // The scheduled close takes the same path as SIGINT/SIGTERM.
    connect(&engine, &Engine::fechamentoProgramadoAtingido, this, &FrenteHeadless::aoSinal, q);
    // Trace lines carry their own date and time.
    connect(&depuracao, &Depuracao::linha, this, [this](const QString& l) { saida(l, false); }, q);
    connect(&depuracao, &Depuracao::falhaArquivo, this, [this](const QString& l) { erro(l); }, q);

}

FrenteHeadless::~FrenteHeadless() = default;

void FrenteHeadless::saida(const QString& linha, bool comHora)
{
    // Trace lines pass comHora false because they already carry their own time.
    const QString hora = comHora ? QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss ")) : QString();
    const QByteArray b = (hora + umaLinha(linha) + QLatin1Char('\n')).toUtf8();
    std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
    std::fflush(stdout);
}

void FrenteHeadless::erro(const QString& linha)
{
    const QByteArray b = (umaLinha(linha) + QLatin1Char('\n')).toUtf8();
    std::fwrite(b.constData(), 1, size_t(b.size()), stderr);
    std::fflush(stderr);
}

void FrenteHeadless::terminar(int codigo)
{
    // The first status wins: a start failure exiting with 3, followed by a close that finishes
    // with 0, still exits with 3.
    if (m_terminando)
        return;
    m_terminando = true;
    QCoreApplication::exit(codigo);
}

void FrenteHeadless::aoSinal()
{
    // The stop flag is raised on every call, so a second signal still cuts short a running cycle;
    // only the queued fechar is guarded to go once.
    m_engine.sinalizarParada();
    if (m_fechando)
        return;
    m_fechando = true;
    saida(QStringLiteral("Encerrando..."));
    // fechar runs by name on the engine thread, and its end comes back as fechamentoConcluido,
    // which exits with 0.
    QMetaObject::invokeMethod(&m_engine, "fechar", Qt::QueuedConnection);
}

}  // namespace dravo
