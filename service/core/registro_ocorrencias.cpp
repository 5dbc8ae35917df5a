/*
 * Writes occurrences to TAB_OCORRENCIA_ONLINE and activity rows to TAB_LOG_ONLINE through the
 * back-office connection. Texts are trimmed to column widths, which are read from the database and
 * cached until the connection's generation changes. After each successful write the window port
 * gets the record and refreshes its log. When a write fails, the exception is caught and the port
 * gets the same record with gravada false. Failed activity writes are also turned into an
 * occurrence through HandleError, and the reprocessing log builds its message from the processes
 * page's state.
 */
#include "registro_ocorrencias.h"

#include "service/data/erros.h"
#include "service/core/depuracao.h"
#include "service/core/estado_processo.h"
#include "service/util/host_info.h"

#include <QSqlQuery>

#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace dravo {

QString rotuloTipoOcorrencia(int tipo)
{
    // Any value outside 1 to 4, including 0, gets the "Sem classificação" label.
    switch (tipo) {
    case TipoAvisoDravo: return QStringLiteral("Aviso - Dravo");
    case TipoErroDravo: return QStringLiteral("Erro - Dravo");
    case TipoAvisoFrente: return QStringLiteral("Aviso - Frente de caixa");
    case TipoErroFrente: return QStringLiteral("Erro - Frente de caixa");
    default: return QStringLiteral("Sem classificação");
    }
}

RegistroOcorrencias::RegistroOcorrencias(ConexaoRetaguarda& dm, EstadoProcesso& estado, Depuracao& depuracao,
                                         PortaJanela& porta, Relogio agora, IdentidadeMaquina maquina)
    : m_dm(dm), m_estado(estado), m_depuracao(depuracao), m_porta(porta), m_agora(std::move(agora)),
      m_maquina(std::move(maquina))
{
}

void RegistroOcorrencias::definirSupervisao(SupervisaoConexao* supervisao)
{
    // A null argument restores the built-in default, which answers every check as connected, so
    // m_supervisao is never left null.
    m_supervisao = supervisao ? supervisao : &m_supervisaoPadrao;
}

QString RegistroOcorrencias::textoExcecao(const std::exception& e)
{
    // An ErroDravo supplies its own message; any other exception's what() is decoded with the
    // local 8-bit codec.
    if (const auto* d = dynamic_cast<const ErroDravo*>(&e))
        return d->mensagem();
    return QString::fromLocal8Bit(e.what());
}

QString RegistroOcorrencias::classeExcecao(const std::exception& e)
{
    if (const auto* d = dynamic_cast<const ErroDravo*>(&e))
        return d->nomeClasse();
    int status = 0;
    const char* bruto = typeid(e).name();
    // __cxa_demangle allocates the buffer with malloc, so the unique_ptr frees it with std::free.
    // On a nonzero status or a null result, the raw mangled name is returned instead.
    std::unique_ptr<char, void (*)(void*)> nome(abi::__cxa_demangle(bruto, nullptr, nullptr, &status), std::free);
    return QString::fromLatin1(status == 0 && nome ? nome.get() : bruto);
}

int RegistroOcorrencias::largura(const QString& tabela, const QString& coluna)
{
    Conexao& gst = m_dm.gst();
    // m_geracaoLarguras starts at -1, so the first call always clears and adopts the current
    // generation. Any later change of gst.geracao() discards every cached width.
    if (m_geracaoLarguras != gst.geracao()) {
        m_larguras.clear();
        m_geracaoLarguras = gst.geracao();
    }
    // The cache key is "TABLE.COLUMN", for example "TAB_LOG_ONLINE.DES_LOG".
    const QString chave = tabela + QLatin1Char('.') + coluna;
    if (auto it = m_larguras.constFind(chave); it != m_larguras.cend())
        return *it;
    // When the query returns no row, 0 is cached, and that column is not cut until the generation
    // changes.
    int n = 0;
    try {
        QSqlQuery q = gst.executar(m_dm.dialeto().consultaLarguraColuna(),
                                   {{QStringLiteral(":TABELA"), tabela}, {QStringLiteral(":COLUNA"), coluna}});
        if (q.next())
            n = q.value(0).toInt();
    } catch (const ErroDravo&) {
        return 0;  // unknown this time: try again on the next write
    }
    m_larguras.insert(chave, n);
    return n;
}

QString RegistroOcorrencias::cortar(const QString& texto, const QString& tabela, const QString& coluna)
{
    const int n = largura(tabela, coluna);
    // Example: with width 10 and a 12-unit text, the cut is at 10. If unit 9 is a high surrogate,
    // the cut moves to 9 so the surrogate pair is not split.
    if (n <= 0 || texto.size() <= n)
        return texto;
    qsizetype corte = n;
    if (texto.at(corte - 1).isHighSurrogate())
        --corte;
    return texto.left(corte);
}

// Builds an OcorrenciaInfo, inserts it inside a transaction and notifies the port. Every failure
// inside the try block is caught and reported to the port, and the result is always 0.
int RegistroOcorrencias::HandleError(const QDateTime& DataProc, int NumPDV, int NumCupom,
                                     const QString& AStmtTitulo, const QString& AStmtText,
                                     const QString& AErrMessage, const QString& InstrucaoSQL, int numTipo,
                                     bool verifConexao)
{
    // The back office refusing a receipt it already has is expected: nothing to record.
    if (contemMarcador(AErrMessage, u"EXC_EXISTE_CUPOM"))
        return 0;

    // Databases 0 and 1 are checked in that order, and a reconnection is attempted only for one
    // that fails its check. The default supervision passes both checks and does nothing.
    if (verifConexao) {
        if (!m_supervisao->verificaConexaoBD(0))
            m_supervisao->tentativaReconexaoBD(0);
        if (!m_supervisao->verificaConexaoBD(1))
            m_supervisao->tentativaReconexaoBD(1);
    }

    OcorrenciaInfo info;
    info.data = m_agora();
    info.dataCupom = DataProc.date();
    info.pdv = NumPDV;
    info.cupom = NumCupom;
    info.titulo = AStmtTitulo;
    info.excecao = AErrMessage;
    info.texto = AStmtText;
    // The last debug point is prefixed to the statement, so the stored DES_SQL shows how far the
    // routine had got.
    info.sql = QStringLiteral("Ultimo ponto depuração: ") + m_depuracao.ultModoDepuracao()
               + QStringLiteral(" - ") + InstrucaoSQL;
    info.tipo = numTipo;

    Conexao& gst = m_dm.gst();
    // Records whether this call opened the transaction, so a failure rolls back only a transaction
    // begun here and never a caller's.
    bool propria = false;
    try {
        // A closed connection is thrown as an error so that the catch below still reports the
        // occurrence, marked as not written.
        if (!gst.aberta())
            throw ErroBanco(QStringLiteral("Conexão com o banco de dados do Praxal fechada."));
        const QString tabela = QStringLiteral("TAB_OCORRENCIA_ONLINE");
        const QList<ParametroSql> params{
            {QStringLiteral(":COD_LOJA"), m_estado.CodLoja},
            {QStringLiteral(":DTA_OCORRENCIA"), info.data},
            {QStringLiteral(":DTA_CUPOM"), info.dataCupom},
            {QStringLiteral(":NUM_PDV"), NumPDV},
            {QStringLiteral(":NUM_CUPOM_FISCAL"), NumCupom},
            {QStringLiteral(":DES_TITULO"), cortar(info.titulo, tabela, QStringLiteral("DES_TITULO"))},
            {QStringLiteral(":DES_EXCECAO"), cortar(info.excecao, tabela, QStringLiteral("DES_EXCECAO"))},
            {QStringLiteral(":DES_TEXTO"), cortar(info.texto, tabela, QStringLiteral("DES_TEXTO"))},
            {QStringLiteral(":DES_SQL"), cortar(info.sql, tabela, QStringLiteral("DES_SQL"))},
            {QStringLiteral(":NUM_TIPO"), numTipo},
        };
        if (!gst.emTransacao()) {
            gst.iniciarTransacao();
            propria = true;
        }
        gst.executar(QStringLiteral("INSERT INTO TAB_OCORRENCIA_ONLINE (COD_LOJA, DTA_OCORRENCIA, DTA_CUPOM, NUM_PDV, "
                                    "NUM_CUPOM_FISCAL, DES_TITULO, DES_EXCECAO, DES_TEXTO, DES_SQL, NUM_TIPO) "
                                    "VALUES (:COD_LOJA, :DTA_OCORRENCIA, :DTA_CUPOM, :NUM_PDV, :NUM_CUPOM_FISCAL, "
                                    ":DES_TITULO, :DES_EXCECAO, :DES_TEXTO, :DES_SQL, :NUM_TIPO)"),
                     params);
        // Commits whatever is open, a caller's transaction included.
        gst.confirmarTransacao();
        // The port is told only after the commit succeeded; on the failure path it is told once,
        // from the catch.
        m_porta.ocorrencia(info);
        m_porta.atualizarLog();
    } catch (const std::exception& e) {
        if (propria)
            gst.desfazerTransacao();
        m_depuracao.ModoDepuracao(QStringLiteral("HandleError: Erro no registro de ocorrência"));
        // The failure text is appended to info.sql, so the port shows both the original statement
        // and why the insert failed.
        info.gravada = false;
        info.sql += QStringLiteral(" | Falha ao gravar: ") + textoExcecao(e);
        m_porta.ocorrencia(info);
    }
    return 0;
}

void RegistroOcorrencias::registrarErroRotina(const QString& rotina, bool funcao, const std::exception& e,
                                              const QString& instrucao, int pdv)
{
    // An explicit statement wins; otherwise a database error's own statement is used, and any
    // other exception leaves it empty.
    QString sql = instrucao;
    if (sql.isEmpty())
        if (const auto* b = dynamic_cast<const ErroBanco*>(&e))
            sql = b->instrucao();
    // The occurrence is dated now, with receipt number 0, type TipoErroDravo and the connection
    // check on.
    HandleError(m_agora(), pdv, 0, rotina,
                (funcao ? QStringLiteral("Erro na function ") : QStringLiteral("Erro na procedure ")) + rotina,
                QStringLiteral("Erro : ") + textoExcecao(e), sql, TipoErroDravo, true);
}

void RegistroOcorrencias::registraLogOnline(int pIndice, int pTipoLog, int pPDV, const QString& pUsuario,
                                            const QString& pMensagem, const QDateTime& pDataMR)
{
    AtividadeInfo info;
    info.data = m_agora();
    info.usuario = pUsuario;
    info.mensagem = pMensagem;
    info.tipoLog = pTipoLog;
    info.pdv = pPDV;
    try {
        Conexao& gst = m_dm.gst();
        // These defaults come from this machine. They are kept for any pIndice other than 0, and
        // for 0 when the registration row is missing.
        int codLoja = m_estado.CodLoja.valor();
        QString maquina = m_maquina.nome;
        QString pasta = m_maquina.pasta;
        QString ip = m_maquina.ip;
        if (pIndice == 0) {
            QSqlQuery q = gst.executar(
                QStringLiteral("SELECT COD_LOJA, DES_MAQUINA, DES_PATH_APLICACAO, NUM_IP FROM TAB_INSTANCIA_ONLINE "
                               "WHERE COD_LOJA = :COD_LOJA AND NUM_TIPO_FRENTE = :NUM_TIPO_FRENTE"),
                {{QStringLiteral(":COD_LOJA"), m_estado.CodLoja},
                 {QStringLiteral(":NUM_TIPO_FRENTE"), m_estado.vNumTipoFrente}});
            // Without a registration row (store not registered, row just removed) the
            // event is still worth its row: this machine's values stand in.
            if (q.next()) {
                codLoja = q.value(0).toInt();
                maquina = q.value(1).toString();
                pasta = q.value(2).toString();
                ip = q.value(3).toString();
            }
        }
        info.codLoja = codLoja;
        const QString tabela = QStringLiteral("TAB_LOG_ONLINE");
        gst.executar(QStringLiteral("INSERT INTO TAB_LOG_ONLINE (DTA_LOG, COD_LOJA, DES_USUARIO, DES_MAQUINA, "
                                    "DES_PATH_APLICACAO, NUM_IP, DES_LOG, NUM_TIPO_LOG, NUM_PDV, DTA_MR) "
                                    "VALUES (:DTA_LOG, :COD_LOJA, :DES_USUARIO, :DES_MAQUINA, :DES_PATH_APLICACAO, "
                                    ":NUM_IP, :DES_LOG, :NUM_TIPO_LOG, :NUM_PDV, :DTA_MR)"),
                     {{QStringLiteral(":DTA_LOG"), info.data},
                      {QStringLiteral(":COD_LOJA"), codLoja},
                      {QStringLiteral(":DES_USUARIO"), cortar(pUsuario, tabela, QStringLiteral("DES_USUARIO"))},
                      {QStringLiteral(":DES_MAQUINA"), cortar(maquina, tabela, QStringLiteral("DES_MAQUINA"))},
                      {QStringLiteral(":DES_PATH_APLICACAO"), cortar(pasta, tabela, QStringLiteral("DES_PATH_APLICACAO"))},
                      {QStringLiteral(":NUM_IP"), cortar(ip, tabela, QStringLiteral("NUM_IP"))},
                      {QStringLiteral(":DES_LOG"), cortar(pMensagem, tabela, QStringLiteral("DES_LOG"))},
                      {QStringLiteral(":NUM_TIPO_LOG"), pTipoLog},
                      {QStringLiteral(":NUM_PDV"), pPDV},
                      {QStringLiteral(":DTA_MR"), pDataMR.date()}});
        // No transaction is begun here, so the insert runs in whatever transaction state the
        // connection already has.
        m_porta.atividade(info);
        m_porta.atualizarLog();
    } catch (const std::exception& e) {
        // The activity still reaches the port, unwritten, and the failure is then recorded as an
        // occurrence with the connection check on.
        info.gravada = false;
        m_porta.atividade(info);
        HandleError(m_agora(), pPDV, 0, QStringLiteral("RegistraLogOnline"),
                    QStringLiteral("Erro na procedure registraLogOnline"), QStringLiteral("Erro : ") + textoExcecao(e),
                    QString(), TipoErroDravo, true);
    }
}

namespace {
// Label of the first ticked option, in screen order; "Nenhum" when none is.
QString primeiraMarcada(std::initializer_list<std::pair<bool, const char*>> opcoes)
{
    // Options are scanned in the order given. Example: with Financeiro and Total both ticked, the
    // label is "Financeiro".
    for (const auto& [marcada, rotulo] : opcoes)
        if (marcada)
            return QString::fromUtf8(rotulo);
    return QStringLiteral("Nenhum");
}
}  // namespace

void RegistroOcorrencias::PR_InsereLogReproc(const QString& pDescricao, int pPDV, const EstadoTelaProcessos& tela)
{
    try {
        const auto simNao = [](bool b) { return b ? QStringLiteral("Sim") : QStringLiteral("Não"); };
        const auto data = [](const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); };
        // The automatic flag overrides the page. When it is set, the tab is ignored and pDescricao
        // becomes the message. When it is not set and the tab is Outra, nothing is logged.
        const bool automatico = m_estado.vbReprocAutomat;
        if (tela.aba == EstadoTelaProcessos::Aba::Reprocessamento && !automatico) {
            const QString tipo = primeiraMarcada({{tela.mapaResumo, "Mapa Resumo"}, {tela.financeiro, "Financeiro"},
                                                  {tela.totalPorEcf, "Total por ECF"}, {tela.total, "Total"},
                                                  {tela.cuponsNaoSubiram, "Cupons que não subiram"},
                                                  {tela.cupom, "Cupom"}});
            // pIndice 1 takes store, machine, folder and address from this machine instead of the
            // registration row.
            registraLogOnline(1, LogReprocessamento, pPDV, QStringLiteral("Reprocessamento"),
                              QStringLiteral("Período: ") + data(tela.de) + QStringLiteral(" a ") + data(tela.ate)
                                  + QStringLiteral(" | Tipo de Reprocessamento: ") + tipo
                                  + QStringLiteral(" | Deleta Mapa: ") + simNao(tela.deletaMapa)
                                  + QStringLiteral(" | Deleta Financeiro: ") + simNao(tela.deletaFinanceiro),
                              m_agora());
        } else if (tela.aba == EstadoTelaProcessos::Aba::Manutencao && !automatico) {
            const QString tipo = primeiraMarcada({{tela.manMapaResumo, "Mapa-Resumo"}, {tela.manProdutos, "Produtos"},
                                                  {tela.manFinanceiro, "Financeiro"}, {tela.manTotal, "Total"},
                                                  {tela.manSatNfce, "SAT/NFCe"}});
            registraLogOnline(1, LogManutencao, pPDV, QStringLiteral("Manutenção"),
                              QStringLiteral("Data Informada: ") + data(tela.dataManutencao)
                                  + QStringLiteral(" | Tipo de Manutenção: ") + tipo,
                              m_agora());
        } else if (automatico) {
            registraLogOnline(1, LogReprocessamento, pPDV, QStringLiteral("Reprocessamento automático"), pDescricao,
                              m_agora());
        }
    } catch (const std::exception& e) {
        // Only exceptions raised while building the message reach this catch; registraLogOnline
        // handles its own write failures.
        HandleError(m_agora(), pPDV, 0, QStringLiteral("1- Erro Rotina de Log PR_InsereLogReproc."), QString(),
                    QStringLiteral("1- Erro : ") + textoExcecao(e), QString(), TipoErroDravo, true);
    }
}

}  // namespace dravo
