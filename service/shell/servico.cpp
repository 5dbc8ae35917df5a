#include "servico.h"

#include "service/core/depuracao.h"
#include "service/data/erros.h"
#include "service/data/esquema_frente.h"

#include "common/advanced_settings.h"
#include "common/vizir_record.h"

#include <QFileInfo>
#include <QThread>
#include <QSqlQuery>
#include <QSqlRecord>

namespace dravo {

namespace {
const QString kTituloAplicacao = QStringLiteral("Dravo Vexa");
}

OpcoesServico OpcoesServico::padrao()
{
    OpcoesServico o;
    o.caminhoVizir = VizirRecord::caminhoPadrao();
    o.caminhoIni = ConfiguracaoAvancada::caminhoIniPadrao();
    return o;
}

Servico::Servico(PortaJanela& porta, Depuracao& depuracao, OpcoesServico opcoes)
    : Contexto(porta, depuracao, opcoes.agora, opcoes.maquina.value_or(IdentidadeMaquina::atual()), opcoes.sufixoConexao),
      m_opcoes(std::move(opcoes))
{
    m_opcoes.agora = m_agora;
    if (!m_opcoes.paradaPedida)
        m_opcoes.paradaPedida = std::make_shared<std::atomic<bool>>(false);
    m_log.definirSupervisao(this);
    definirExtensoes(m_opcoes.extensoes);
    if (m_opcoes.caminhoVizir.isEmpty())
        m_opcoes.caminhoVizir = VizirRecord::caminhoPadrao();
    if (m_opcoes.caminhoIni.isEmpty())
        m_opcoes.caminhoIni = ConfiguracaoAvancada::caminhoIniPadrao();
    DM.charsetFirebird = ConfiguracaoAvancada::ler(m_opcoes.caminhoIni).charsetFirebird;
    DM.aoMensagem = [this](const QString& texto) { m_porta.mensagem(TipoMensagem::Erro, kTituloAplicacao, texto); };
}

Servico::~Servico() = default;

void Servico::definirExtensoes(ExtensoesServico* extensoes)
{
    m_extensoes = extensoes ? extensoes : &m_extensoesPadrao;
}

void Servico::ModoDepuracao(const QString& msg) { m_depuracao.ModoDepuracao(msg); }

void Servico::definirTimerInstancia(bool ativo)
{
    m_timerInstancia = ativo;
    if (aoAlterarTimerInstancia)
        aoAlterarTimerInstancia(ativo);
}

void Servico::logControle(int pIndice, const QString& usuario, const QString& mensagem)
{
    m_log.registraLogOnline(pIndice, LogControle, 0, usuario, mensagem, agora());
}

bool Servico::BuscaVIZIR()
{
    const QString caminho = m_opcoes.caminhoVizir;
    if (!QFileInfo::exists(caminho)) {
        m_porta.mensagem(TipoMensagem::Erro, kTituloAplicacao, QStringLiteral("VIZIR.XML não encontrado."));
        m_porta.encerrar(1);
        return false;
    }
    VizirErro erro = VizirErro::Nenhum;
    QString detalhe;
    VizirRecord registro = VizirRecord::carregar(caminho, &erro, &detalhe);
    if (erro != VizirErro::Nenhum) {
        ModoDepuracao(QStringLiteral("BuscaVIZIR: ") + detalhe);
        m_porta.mensagem(TipoMensagem::Erro, kTituloAplicacao,
                         QStringLiteral("Não foi possível abrir arquivo VIZIR.XML.\n"
                                        "Favor, contacte o seu Administrador de Sistemas\n"
                                        "(Versão compatível com VIZIR 3.x)"));
        m_porta.encerrar(1);
        return false;
    }
    cfg = ConfiguracaoServico(std::move(registro));
    return true;
}

int Servico::BuscarCGCLojaPraxal(const QString& cgc)
{
    QSqlQuery q = DM.gst().executar(
        QStringLiteral("SELECT TAB_LOJA.COD_LOJA, TAB_LOJA.NUM_CGC, TAB_LOJA.DES_LOJA, TAB_LOJA.DES_FANTASIA, "
                       "TAB_LOJA.NUM_VER_BD_R FROM TAB_LOJA WHERE TAB_LOJA.NUM_CGC = :NUM_CGC "
                       "ORDER BY TAB_LOJA.COD_LOJA"),
        {{QStringLiteral(":NUM_CGC"), cgc}});
    return q.next() ? q.value(0).toInt() : 0;
}

bool Servico::identificarLoja()
{
    // CliCGCLojaVexa: the point-of-sale store list; its current row is the first store.
    m_lojasFrente.clear();
    {
        QSqlQuery q = DMVexa.controle().executar(
            QStringLiteral("select nroloja, cgc, razao, nome_fantasia from pf_loja order by nroloja"));
        while (q.next())
            m_lojasFrente.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
    }
    m_lojaAtual.reset();
    if (!m_lojasFrente.isEmpty())
        m_lojaAtual = m_lojasFrente.first();

    const QString campo75 = cfg.campo(75);
    const QString campo77 = cfg.campo(77);
    ModoDepuracao(QStringLiteral("2 - FormCreate ") + campo75);
    if (!campo75.isEmpty() && campo75 != QLatin1String("0")) {
        BuscarCGCLojaPraxal(m_lojaAtual ? m_lojaAtual->cgc : QString());
        const int codigo = paraInteiro(campo75, VizirRecord::nomeCampo(75));
        estado.CodLoja = codigo;
        estado.CodLojaVexa = codigo;
    } else {
        ModoDepuracao(QStringLiteral("3 - FormCreate ") + campo77);
        if (!campo77.isEmpty()) {
            m_lojaAtual.reset();
            for (const LojaFrente& l : std::as_const(m_lojasFrente))
                if (l.cgc == campo77) {
                    m_lojaAtual = l;
                    break;
                }
        }
        ModoDepuracao(QStringLiteral("4 - FormCreate ") + (m_lojaAtual ? m_lojaAtual->cgc : QString()));
        estado.CodLoja = static_cast<quint16>(BuscarCGCLojaPraxal(m_lojaAtual ? m_lojaAtual->cgc : QString()));
        estado.CodLojaVexa = m_lojaAtual ? m_lojaAtual->nroloja : 0;
    }
    ModoDepuracao(QStringLiteral("5 - FormCreate ") + QString::number(estado.CodLoja));
    ModoDepuracao(QStringLiteral("6 - FormCreate ") + QString::number(estado.CodLojaVexa));

    if (!cfg.campo(22).isEmpty())
        estado.CodConvVizir = paraInteiro(cfg.campo(22), VizirRecord::nomeCampo(22));
    ModoDepuracao(QStringLiteral("7 - FormCreate ") + QString::number(estado.CodConvVizir));

    if (estado.CodLoja < 1) {
        m_porta.mensagem(TipoMensagem::Aviso, kTituloAplicacao, QStringLiteral("CNPJ do Vexa divergente do PRAXAL!"));
        return false;
    }
    // CliLoja: the active store with its parameters.
    QStringList itens;
    {
        QSqlQuery q = DM.gst().executar(
            QStringLiteral("SELECT TAB_LOJA.COD_LOJA, TAB_LOJA.DES_LOJA FROM TAB_LOJA "
                           "LEFT JOIN TAB_PARAMETRO_LOJA ON TAB_PARAMETRO_LOJA.COD_LOJA = TAB_LOJA.COD_LOJA "
                           "WHERE TAB_LOJA.COD_LOJA = :COD_LOJA AND TAB_LOJA.FLG_DESATIVADA = 'N' "
                           "ORDER BY TAB_LOJA.COD_LOJA"),
            {{QStringLiteral(":COD_LOJA"), estado.CodLoja}});
        while (q.next())
            itens << q.value(0).toString() + QStringLiteral(" - ") + q.value(1).toString();
    }
    if (itens.isEmpty()) {
        m_porta.mensagem(TipoMensagem::Aviso, kTituloAplicacao, QStringLiteral("Não encontrado a Loja no Praxal."));
        return false;
    }

    estado.vNumTipoFrente = paraInteiro(cfg.campo(46), VizirRecord::nomeCampo(46));
    if (!verificaInstanciaAberta(0))
        return false;
    m_porta.legenda(QStringLiteral("Dravo Vexa - LOJA: ") + QString::number(estado.CodLoja));
    m_porta.lojas(itens);
    return true;
}

bool Servico::FormCreate()
{
    estado.vConectadoDB = false;
    estado.vExecSetSQL = false;
    estado.vbReprocAutomat = false;
    estado.vEstornaCupom = false;
    estado.vExibeAbaTributacao = false;
    estado.vThreadExec = false;
    estado.vFechamentoAutomatico = false;
    estado.vExecFechamento = false;
    estado.vbExecVendaNSubiu = agora().addDays(-1);
    estado.vHoraExec.clear();
    estado.vListaPDVSemCadastro.clear();

    bool completo = false;
    // Whoever shows the service learns how the start ended, whichever way it ended.
    struct AoSair {
        std::function<void()> f;
        ~AoSair() { f(); }
    } aviso{[&] { m_porta.inicioConcluido(completo, estado.CodLoja); }};
    try {
        if (!BuscaVIZIR())
            return false;

        if (!DM.ConectaBD(0, cfg)) {
            m_porta.mensagem(TipoMensagem::Erro, QStringLiteral("Erro de conexão"),
                             QStringLiteral("Falha na conexão com o banco de dados do Praxal"));
            m_porta.mensagem(TipoMensagem::Erro, kTituloAplicacao, QStringLiteral("Erro Praxal :") + DM.vErro);
            m_porta.encerrar(1);
            return false;
        }
        if (!DMVexa.ConectaBD(cfg)) {
            m_porta.mensagem(TipoMensagem::Erro, QStringLiteral("Erro de conexão"),
                             QStringLiteral("Falha na conexão com o banco de dados do Vexa"));
            m_porta.mensagem(TipoMensagem::Erro, kTituloAplicacao, QStringLiteral("Erro Frente :") + DMVexa.vErroFrente);
            m_porta.encerrar(1);
            return false;
        }
        estado.vConectadoDB = true;
        ModoDepuracao(QStringLiteral("1- FormCreate"));

        if (identificarLoja()) {
            if (LeIni(m_opcoes.caminhoIni, m_local)) {
                m_localCarregada = true;
                m_porta.configuracaoLocal(m_local);
                if (m_local.botao)
                    logControle(0, QStringLiteral("Dravo"),
                                QStringLiteral("Programação de fechamento automático ativada. Horario: ") + m_local.hora
                                    + QLatin1Char(':') + m_local.minuto + QLatin1Char('.'));
            }
            estado.TipoProcDravo = 0;
            if (!cfg.campo(75).isEmpty())
                estado.TipoProcDravo = paraInteiro(cfg.campo(75), VizirRecord::nomeCampo(75));

            if (RetornaClienteAVistaCadastrado())
                m_porta.informacao(QString());
            else
                m_porta.informacao(QStringLiteral("Atenção: Cliente A Vista não cadastrado na regra de empresa!"));

            m_extensoes->configurarMapaResumo();
            AlteraCampo(DMVexa.vexa());
            CriaCampos(DMVexa.vexa());

            if (m_local.iniAutomatico) {
                tsOnlineClick(true);
            } else {
                definirTimerInstancia(true);
                m_porta.atualizarLog();
            }
            completo = true;
        }
    } catch (const std::exception& e) {
        m_porta.mensagem(TipoMensagem::Erro, kTituloAplicacao,
                         QStringLiteral("Erro de Conexão: ") + RegistroOcorrencias::textoExcecao(e));
    }
    return completo;
}

int Servico::RetornaClienteAVista()
{
    try {
        QSqlQuery q = DM.gst().executar(
            DM.dialeto().primeiraLinha(QStringLiteral("TAB_PARAMETRO_EMPRESA.COD_PARCEIRO"),
                                       QStringLiteral("FROM TAB_PARAMETRO_EMPRESA")));
        return q.next() ? q.value(0).toInt() : 0;
    } catch (const std::exception& e) {
        m_log.registrarErroRotina(QStringLiteral("RetornaClienteAVista"), true, e);
        return 0;
    }
}

bool Servico::RetornaClienteAVistaCadastrado()
{
    // CliCliAVista: the cash customer as a partner.
    const int codigo = RetornaClienteAVista();
    QSqlQuery q = DM.gst().executar(
        QStringLiteral("SELECT TAB_CLIENTE.COD_CLIENTE AS COD_PARCEIRO, TAB_CLIENTE.DES_CLIENTE AS DES_PARCEIRO, "
                       "TAB_CLIENTE.NUM_CGC AS NUM_CGC_CPF FROM TAB_CLIENTE WHERE TAB_CLIENTE.COD_CLIENTE = :COD_CLIENTE"),
        {{QStringLiteral(":COD_CLIENTE"), codigo}});
    if (!q.next()) {
        m_clienteAVista.reset();
        return false;
    }
    m_clienteAVista = ClienteAVista{q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()};
    return true;
}

bool Servico::verificaInstanciaAberta(int pOpcao)
{
    const int limite = EstadoProcesso::tempoInstancia;
    const QString consulta = QStringLiteral(
        "SELECT COD_LOJA, NUM_TIPO_FRENTE, DES_MAQUINA, HRA_ULT_VERIFICACAO, NUM_IP, DES_USUARIO_SO "
        "FROM TAB_INSTANCIA_ONLINE WHERE COD_LOJA = :COD_LOJA AND NUM_TIPO_FRENTE = :NUM_TIPO_FRENTE");
    const QList<ParametroSql> chave{{QStringLiteral(":COD_LOJA"), estado.CodLoja},
                                    {QStringLiteral(":NUM_TIPO_FRENTE"), estado.vNumTipoFrente}};
    struct Registro {
        int loja = 0, tipo = 0;
        QString maquina, ip, usuario;
        QDateTime verificacao;
    };
    Conexao& gst = DM.gst();
    const auto ler = [&]() -> std::optional<Registro> {
        QSqlQuery q = gst.executar(consulta, chave);
        if (!q.next())
            return std::nullopt;
        return Registro{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString(),
                        q.value(4).toString(), q.value(5).toString(), q.value(3).toDateTime()};
    };
    const auto apagar = [&] {
        Transacao tr(gst);
        gst.executar(QStringLiteral("DELETE FROM TAB_INSTANCIA_ONLINE WHERE COD_LOJA = :COD_LOJA "
                                    "AND NUM_TIPO_FRENTE = :NUM_TIPO_FRENTE"),
                     chave);
        tr.confirmar();
    };

    try {
        if (pOpcao == 1) {
            const auto r = ler();
            if (r && r->loja == estado.CodLoja && r->tipo == estado.vNumTipoFrente && r->ip != m_maquina.ip
                && r->usuario != m_maquina.usuario) {
                logControle(1, QString(),
                            QStringLiteral("Fechamento da aplicação após perda de conexão e abertura de outra instancia"));
                // Usually called from inside a cycle: go offline without waiting for it.
                estado.vOnline = false;
                m_extensoes->aoDesligarOnline();
                m_porta.estadoOnline(false);
                m_porta.encerrar(4);
                return false;
            }
            return true;
        }

        // A few rounds at most: each one removes an expired or own row and reads again.
        for (int rodada = 0; rodada < 5; ++rodada) {
            const auto r = ler();
            if (!r) {
                const QDateTime agora = this->agora();
                try {
                    Transacao tr(gst);
                    gst.executar(QStringLiteral("INSERT INTO TAB_INSTANCIA_ONLINE (COD_LOJA, DES_MAQUINA, "
                                                "HRA_ULT_VERIFICACAO, DTA_CADASTRO, DES_PATH_APLICACAO, NUM_IP, "
                                                "DES_USUARIO_SO, NUM_TIPO_FRENTE) VALUES (:COD_LOJA, :DES_MAQUINA, "
                                                ":HRA_ULT_VERIFICACAO, :DTA_CADASTRO, :DES_PATH_APLICACAO, :NUM_IP, "
                                                ":DES_USUARIO_SO, :NUM_TIPO_FRENTE)"),
                                 {{QStringLiteral(":COD_LOJA"), estado.CodLoja},
                                  {QStringLiteral(":DES_MAQUINA"), m_maquina.nome},
                                  {QStringLiteral(":HRA_ULT_VERIFICACAO"), agora},
                                  {QStringLiteral(":DTA_CADASTRO"), agora.date()},
                                  {QStringLiteral(":DES_PATH_APLICACAO"), m_maquina.pasta},
                                  {QStringLiteral(":NUM_IP"), m_maquina.ip},
                                  {QStringLiteral(":DES_USUARIO_SO"), m_maquina.usuario},
                                  {QStringLiteral(":NUM_TIPO_FRENTE"), estado.vNumTipoFrente}});
                    tr.confirmar();
                } catch (const ErroBanco&) {
                    // Another copy registered between our read and our insert: judge its row.
                    if (ler())
                        continue;
                    throw;
                }
                logControle(0, QStringLiteral("-"), QStringLiteral("Abertura do DRAVO."));
                return true;
            }

            const bool expirada = !r->verificacao.isValid()
                                  || r->verificacao.addSecs(qint64(limite) * 60) <= agora();
            const bool propria = r->loja == estado.CodLoja && r->tipo == estado.vNumTipoFrente
                                 && r->ip == m_maquina.ip && r->usuario == m_maquina.usuario;
            if (!expirada && propria) {
                logControle(0, QStringLiteral("Dravo"),
                            QStringLiteral("Instancia encerrada por inatividade a menos de %1 minutos.").arg(limite));
                apagar();
                continue;
            }
            if (expirada) {
                logControle(0, QStringLiteral("Dravo"),
                            QStringLiteral("Instancia encerrada por inatividade a mais de %1 minutos.").arg(limite));
                apagar();
                continue;
            }
            m_porta.mensagem(TipoMensagem::Aviso, kTituloAplicacao,
                             QStringLiteral("Já existe um DRAVO aberto para esta loja.\n\nNome da máquina: \"%1\"\n"
                                            "Usuário do SO: %2\nIP: %3")
                                 .arg(r->maquina, r->usuario, r->ip));
            m_porta.encerrar(2);
            return false;
        }
        throw ErroDravo(QStringLiteral("Registro da instância não concluído: o registro da loja mudou a cada leitura."));
    } catch (const std::exception& e) {
        m_log.registrarErroRotina(QStringLiteral("verificaInstanciaAberta"), false, e);
    }
    return true;
}

void Servico::atualizaVerificacao()
{
    const QString sql = QStringLiteral(
        "UPDATE TAB_INSTANCIA_ONLINE SET TAB_INSTANCIA_ONLINE.hra_ult_verificacao = :DTA_ULT_VERIFICACAO "
        "WHERE TAB_INSTANCIA_ONLINE.cod_loja = :COD_LOJA AND TAB_INSTANCIA_ONLINE.NUM_TIPO_FRENTE = :NUM_TIPO_FRENTE");
    Conexao& gst = DM.gst();
    try {
        Transacao tr(gst);
        gst.executar(sql, {{QStringLiteral(":DTA_ULT_VERIFICACAO"), agora()},
                           {QStringLiteral(":COD_LOJA"), estado.CodLoja},
                           {QStringLiteral(":NUM_TIPO_FRENTE"), estado.vNumTipoFrente}});
        tr.confirmar();
    } catch (const std::exception& e) {
        m_log.registrar({.data = agora(),
                         .titulo = QStringLiteral("Atualizando verificação de funcionamento."),
                         .texto = QStringLiteral("Falha na atualização de verificação de funcionamento"),
                         .mensagem = QStringLiteral("Erro : ") + RegistroOcorrencias::textoExcecao(e),
                         .instrucao = sql});
    }
}

bool Servico::executaFechamentoAutomatico()
{
    if (!m_local.botao)
        return false;
    // Compared as text: an hour typed with one digit never matches the clock.
    if (m_local.hora + QLatin1Char(':') + m_local.minuto != agora().toString(QStringLiteral("HH:mm")))
        return false;
    estado.vFechamentoAutomatico = true;
    return true;
}

bool Servico::verificaFechamentoProgramado()
{
    if (!executaFechamentoAutomatico())
        return false;
    m_porta.solicitarFechamento();
    return true;
}

void Servico::TsDesligarClick(bool ligado, const QString& hora, const QString& minuto)
{
    m_local.hora = hora;
    m_local.minuto = minuto;
    m_local.botao = ligado;
    m_localAlterada = true;
    if (ligado)
        logControle(0, QStringLiteral("Dravo"),
                    QStringLiteral("Programação de fechamento automático ativada. Horario: ") + hora + QLatin1Char(':')
                        + minuto + QLatin1Char('.'));
    else
        logControle(0, QStringLiteral("Dravo"), QStringLiteral("Programação de fechamento automático desativada"));
}

void Servico::alterarFechamentoProgramado(bool ligado, const QString& hora, const QString& minuto)
{
    if (ligado != m_local.botao) {
        TsDesligarClick(ligado, hora, minuto);
        return;
    }
    m_local.hora = hora;
    m_local.minuto = minuto;
    m_localAlterada = true;
}

bool Servico::tsOnlineClick(bool ligar)
{
    if (ligar) {
        if (!estado.vConectadoDB) {
            m_porta.mensagem(TipoMensagem::Informacao, kTituloAplicacao, QStringLiteral("Não conectado em banco de dados!"));
            m_porta.estadoOnline(false);
            return false;
        }
        m_opcoes.paradaPedida->store(false);
        if (!m_extensoes->ValidaIniciodeDia(agora().date()))
            m_porta.inicioDiaPendente(true);
        definirTimerInstancia(false);
        if (!estado.vExecSetSQL) {
            m_extensoes->SetSQL();
            estado.vExecSetSQL = true;
        }
        estado.vOnline = true;
        definirTimerMain(true);
        m_porta.estadoOnline(true);
        m_extensoes->aoLigarOnline();
    } else {
        // Cycles run on this same thread: none is running while this runs, except when a
        // cycle itself switches off (takeover, tax binding), which must not wait for itself.
        estado.vOnline = false;
        m_porta.progresso(0);
        m_porta.informacao(QString());
        estado.vExecSetSQL = false;
        definirTimerInstancia(true);
        definirTimerMain(false);
        estado.vEstornaCupom = false;
        // Before the online state, so that the window shows the tab as it goes offline.
        m_porta.exibirAbaTributacao(estado.vExibeAbaTributacao);
        m_porta.estadoOnline(false);
        m_extensoes->aoDesligarOnline();
    }
    gravaRegistroFechamento(m_local);
    return estado.vOnline;
}

void Servico::definirTimerMain(bool ativo)
{
    m_timerMain = ativo;
    if (aoAlterarTimerMain)
        aoAlterarTimerMain(ativo);
}

bool Servico::cicloDeveParar() const
{
    return !estado.vOnline || paradaPedida() || estado.vFechamentoAutomatico;
}

void Servico::TimerMainTimer()
{
    if (verificaFechamentoProgramado())
        return;
    ModoDepuracao(QStringLiteral("TimerMain -> validaVinculoTributacoes, 1"));
    if (m_extensoes->validaVinculoTributacoes()) {
        ModoDepuracao(QStringLiteral("TimerMain -> validaVinculoTributacoes, 2"));
        if (estado.vOnline)
            tsOnlineClick(false);
        return;
    }
    ModoDepuracao(QStringLiteral("TimerMain -> validaVinculoTributacoes, 2"));
    ThreadMainRun();
}

void Servico::btnAtualizarTribClick()
{
    m_extensoes->validaVinculoTributacoes();
}

void Servico::ThreadMainRun()
{
    estado.vThreadExec = true;
    definirTimerMain(false);
    m_porta.cicloEmExecucao(true);
    try {
        ModoDepuracao(QStringLiteral("1 THREAD"));
        m_extensoes->ExecutaFrenteRetaguarda(0, agora().date());
        ModoDepuracao(QStringLiteral("1 FIM THREAD"));
        m_extensoes->ReprocessaCancelamento(estado.CodLoja, agora());
        reprocessaSangrias();
    } catch (const std::exception& e) {
        // The run never stops the service: what escaped the passes is recorded.
        registrarExcecaoNaoTratada(RegistroOcorrencias::classeExcecao(e), RegistroOcorrencias::textoExcecao(e));
    }
    // Final step: the next tick comes 10 s after this run ended (only while online).
    estado.vThreadExec = false;
    if (estado.vOnline)
        definirTimerMain(true);
    m_porta.cicloEmExecucao(false);
}

void Servico::reprocessaSangrias()
{
    const QDateTime momento = agora();
    const QString hh = momento.toString(QStringLiteral("HH"));
    const int h = momento.time().hour();
    if (hh == QLatin1String("21"))
        estado.vHoraExec.clear();
    ModoDepuracao(QStringLiteral("1 PR_ProcessaSangria:") + estado.vHoraExec);
    if (hh == estado.vHoraExec)
        return;
    const bool tarde = h >= 13 && h <= 23;
    const bool manha = h >= 5 && h <= 8;
    if (!tarde && !manha)
        return;
    estado.vHoraExec = hh;
    ModoDepuracao(QStringLiteral("2 PR_ProcessaSangria:") + hh);
    const QDate data = tarde ? momento.date() : momento.date().addDays(-1);

    Conexao& gst = DM.gst();
    Conexao& vexa = DMVexa.vexa();
    QString pdvAtual;
    int cupomAtual = 0;
    bool trBo = false, trFrente = false;
    try {
        // Withdrawals of the date at the point of sale, one row per receipt. Only this
        // store's, when the store is known (a multi-store point of sale shares the tables).
        QString sql = QStringLiteral(
            "select itemRetirada.nroloja, itemRetirada.Pdv, itemRetirada.DataProc, retiradas.nrocupom, "
            "itemRetirada.NroRetirada from itemRetirada inner join retiradas on "
            "(retiradas.NroRetirada = itemRetirada.NroRetirada and retiradas.nroloja = itemRetirada.nroloja "
            "and retiradas.Pdv = itemRetirada.Pdv and retiradas.dataproc = itemRetirada.DataProc) "
            "where itemRetirada.DataProc = :pData");
        QList<ParametroSql> params{{QStringLiteral(":pData"), data}};
        if (estado.CodLoja != 0) {
            sql += QStringLiteral(" and itemRetirada.nroloja = :nroloja");
            params.append({QStringLiteral(":nroloja"), estado.CodLojaVexa});
        }
        sql += QStringLiteral(" group by itemRetirada.nroloja, itemRetirada.Pdv, itemRetirada.DataProc, retiradas.nrocupom");
        struct Retirada {
            int loja;
            QString pdv;
            QDate data;
            QString cupom;
            QString numero;
        };
        QList<Retirada> retiradas;
        {
            QSqlQuery q = vexa.executar(sql, params);
            while (q.next())
                retiradas.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toDate(),
                                  q.value(3).toString(), q.value(4).toString()});
        }
        for (const Retirada& r : std::as_const(retiradas)) {
            pdvAtual = r.pdv;
            cupomAtual = r.cupom.trimmed().toInt();
            const int pdv = r.pdv.trimmed().toInt();
            int quantos = 0;
            {
                QSqlQuery q = gst.executar(
                    QStringLiteral("select count(*) as QUANT from tab_caixa_mov_temp x where x.num_cupom_fiscal = "
                                   ":PNumCupom and x.cod_caixa = :pPDv and x.cod_loja = :PCod_loja and x.dta_mov = :pData"),
                    {{QStringLiteral(":PNumCupom"), cupomAtual},
                     {QStringLiteral(":pPDv"), pdv},
                     {QStringLiteral(":PCod_loja"), estado.CodLoja},
                     {QStringLiteral(":pData"), r.data}});
                if (q.next())
                    quantos = q.value(0).toInt();
            }
            ModoDepuracao(QStringLiteral("7 PR_ProcessaSangria Cupom:") + r.cupom);
            if (quantos >= 1)
                continue;

            // The withdrawal never reached the back office: have it read again.
            trBo = !gst.emTransacao();
            gst.iniciarTransacao();
            trFrente = !vexa.emTransacao();
            vexa.iniciarTransacao();
            const QString pdv3 = QStringLiteral("%1").arg(pdv, 3, 10, QLatin1Char('0'));
            QSqlQuery u1 = vexa.executar(
                QStringLiteral("update itemRetirada set itemRetirada.lvretaguarda = 0 where itemRetirada.nroloja = :nroloja "
                               "and itemRetirada.Pdv = :pdv and itemRetirada.dataproc = :dataproc "
                               "and itemRetirada.nroretirada = :nrretirada"),
                {{QStringLiteral(":nroloja"), r.loja},
                 {QStringLiteral(":pdv"), pdv3},
                 {QStringLiteral(":dataproc"), r.data},
                 {QStringLiteral(":nrretirada"), r.numero}});
            ModoDepuracao(QStringLiteral("3 PR_ProcessaSangria itemRetirada:") + QString::number(u1.numRowsAffected()));
            // The receipt of that date only: the same number on another day is another receipt.
            QSqlQuery u2 = vexa.executar(
                QStringLiteral("update cupom set cupom.lvretaguarda = 0 where cupom.nroloja = :codloja and "
                               "cupom.nrocupom = :nrocupom and cupom.pdv = :pdv and cupom.dataproc = :dataproc"),
                {{QStringLiteral(":codloja"), r.loja},
                 {QStringLiteral(":nrocupom"), r.cupom},
                 {QStringLiteral(":pdv"), pdv3},
                 {QStringLiteral(":dataproc"), r.data}});
            ModoDepuracao(QStringLiteral("4 PR_ProcessaSangria cupom:") + QString::number(u2.numRowsAffected()));
            QSqlQuery d = gst.executar(
                QStringLiteral("delete from tab_seq_cupom where num_seq = :PNumCupom and num_pdv = :pPDv and "
                               "cod_loja = :PCod_loja and dta_seq = :pData"),
                {{QStringLiteral(":PNumCupom"), cupomAtual},
                 {QStringLiteral(":pPDv"), pdv},
                 {QStringLiteral(":PCod_loja"), estado.CodLoja},
                 {QStringLiteral(":pData"), r.data}});
            ModoDepuracao(QStringLiteral("5 PR_ProcessaSangria tab_seq_cupom:") + QString::number(d.numRowsAffected()));
            gst.confirmarTransacao();
            trBo = false;
            vexa.confirmarTransacao();
            trFrente = false;
            ModoDepuracao(QStringLiteral("6 PR_ProcessaSangria"));
            m_extensoes->PR_ProcessaSangria();
            m_log.registrar({.data = agora(),
                             .pdv = pdv,
                             .cupom = cupomAtual,
                             .titulo = QStringLiteral("Reprocesso Automático da sangria"),
                             .texto = QStringLiteral("Reprocesso Automático da sangria Realizado com Sucesso."),
                             .tipo = TipoAvisoDravo,
                             .verificarConexao = false});
        }
    } catch (const std::exception& e) {
        if (trBo)
            gst.desfazerTransacao();
        if (trFrente)
            vexa.desfazerTransacao();
        QString instrucao;
        if (const auto* b = dynamic_cast<const ErroBanco*>(&e))
            instrucao = b->instrucao();
        m_log.registrar({.data = agora(),
                         .pdv = pdvAtual.toInt(),
                         .cupom = cupomAtual,
                         .titulo = QStringLiteral("Erro no Reprocesso Automático da sangria."),
                         .texto = QStringLiteral("Sangria"),
                         .mensagem = QStringLiteral("Erro : ") + RegistroOcorrencias::textoExcecao(e),
                         .instrucao = instrucao,
                         .tipo = TipoAvisoDravo});
    }
}

bool Servico::verificaConexaoBD(int pTipo)
{
    // A real test: the connection is closed (what was open on it rolled back) and opened
    // again, and it must answer a statement.
    QString erro;
    switch (pTipo) {
    case 0:
        DM.gst().fechar();
        return DM.gst().abrir(&erro) && DM.gst().testar(&erro);
    case 1:
        DMVexa.vexa().fechar();
        if (!DMVexa.vexa().abrir(&erro) || !DMVexa.vexa().testar(&erro))
            return false;
        DMVexa.controle().fechar();
        return DMVexa.controle().abrir(&erro) && DMVexa.controle().testar(&erro);
    default:
        return false;
    }
}

void Servico::tentativaReconexaoBD(int pTipo)
{
    m_porta.chaveOnlineHabilitada(false);
    estado.vEstornaCupom = true;
    struct Reabilitar {
        PortaJanela& p;
        ~Reabilitar() { p.chaveOnlineHabilitada(true); }
    } reabilitar{m_porta};
    if (pTipo == 0 || pTipo == 2) {
        DM.gst().fechar();
        ReconectarBase(1);
    }
    if (pTipo == 1 || pTipo == 2) {
        DMVexa.vexa().fechar();
        DMVexa.controle().fechar();
        ReconectarBase(2);
    }
}

void Servico::ReconectarBase(int PBD)
{
    definirTimerInstancia(false);
    const auto esperar = [this](Conexao& conexao, const QString& aviso, const std::function<bool()>& conectar,
                                const QString& titulo, const QString& texto) {
        while (!conexao.aberta()) {
            // A close asked meanwhile ends the wait: the close sequence then records
            // what it cannot write, instead of the process waiting for good.
            if (paradaPedida())
                return;
            if (pausaReconexao)
                pausaReconexao();
            else
                QThread::msleep(static_cast<unsigned long>(intervaloReconexaoMs));
            if (conexao.aberta())
                break;
            m_porta.informacao(aviso);
            if (conectar()) {
                m_log.registrar({.data = agora(),
                                 .titulo = titulo,
                                 .texto = texto,
                                 .tipo = TipoAvisoDravo,
                                 .verificarConexao = false});
                m_porta.informacao(QString());
            }
        }
    };
    if (PBD == 1) {
        esperar(DM.gst(), QStringLiteral("Tentando reconectar-se ao banco de dados do Praxal."),
                [this] { return DM.ConectaBD(0, cfg); }, QStringLiteral("Conexão Banco de Dados Praxal."),
                QStringLiteral("Sucesso ao Conectar no Banco de Dados praxal após perda de conexão."));
    } else if (PBD == 2) {
        const auto conectarFrente = [this] { return DMVexa.ConectaBD(cfg) && DMVexa.controle().aberta(); };
        const QString aviso = QStringLiteral("Tentando reconectar-se ao banco de dados do Vexa.");
        const QString titulo = QStringLiteral("Conexão Banco de Dados Vexa.");
        const QString texto = QStringLiteral("Sucesso ao Conectar no Banco de Dados Vexa.");
        esperar(DMVexa.vexa(), aviso, conectarFrente, titulo, texto);
        esperar(DMVexa.controle(), aviso, conectarFrente, titulo, texto);
    }
    if (!paradaPedida())
        verificaInstanciaAberta(1);
}

void Servico::FormClose()
{
    estado.vExecFechamento = true;
    if (estado.vOnline)
        tsOnlineClick(false);
    fechamentoDravo();
}

void Servico::fechamentoDravo()
{
    // The settings file is written only when it was read or changed here: a start that
    // stopped early must not overwrite the operator's choices with empty controls.
    if (m_localCarregada || m_localAlterada) {
        QString erro;
        if (!GravaIni(m_opcoes.caminhoIni, m_local, &erro))
            m_log.registrar({.data = agora(),
                             .titulo = QStringLiteral("fechamentoDravo"),
                             .texto = QStringLiteral("Erro na procedure fechamentoDravo"),
                             .mensagem = QStringLiteral("Erro : ") + erro,
                             .verificarConexao = false});
    }
    if (!estado.vConectadoDB)
        return;
    if (estado.vFechamentoAutomatico)
        logControle(0, QStringLiteral("Fechamento Automatico"), QStringLiteral("Fechamento do DRAVO por programação."));
    else
        logControle(0, QStringLiteral("ONLINE"), QStringLiteral("Fechamento do DRAVO."));

    Conexao& gst = DM.gst();
    try {
        Transacao tr(gst);
        // Only this copy's own registration: a row another copy holds now is not ours to remove.
        gst.executar(QStringLiteral("DELETE FROM TAB_INSTANCIA_ONLINE WHERE COD_LOJA = :COD_LOJA "
                                    "AND NUM_TIPO_FRENTE = :NUM_TIPO_FRENTE AND NUM_IP = :NUM_IP "
                                    "AND DES_USUARIO_SO = :DES_USUARIO_SO"),
                     {{QStringLiteral(":COD_LOJA"), estado.CodLoja},
                      {QStringLiteral(":NUM_TIPO_FRENTE"), estado.vNumTipoFrente},
                      {QStringLiteral(":NUM_IP"), m_maquina.ip},
                      {QStringLiteral(":DES_USUARIO_SO"), m_maquina.usuario}});
        tr.confirmar();
    } catch (const std::exception& e) {
        m_log.registrarErroRotina(QStringLiteral("fechamentoDravo"), false, e);
    }
}

void Servico::registrarExcecaoNaoTratada(const QString& classe, const QString& mensagem)
{
    m_log.registrar({.data = agora(),
                     .titulo = QStringLiteral("Exceção não tratada"),
                     .texto = QStringLiteral("Registro de exceção fora de bloco protegido"),
                     .mensagem = classe + QStringLiteral(" Mensagem: ") + mensagem});
}

}  // namespace dravo
