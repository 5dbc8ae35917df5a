// The instance registration (TAB_INSTANCIA_ONLINE): one live copy per store, the
// takeover check and the heartbeat.

#include "servico.h"

#include "service/core/depuracao.h"
#include "service/data/erros.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace dravo {

// Option 1 only looks for a takeover: another holder of the store's row makes the service go
// offline, end with code 4 and answer false. Any other option registers this copy, in up to five
// rounds. Every exception, including an unfinished registration, is logged and the answer is true,
// so the copy keeps running.
bool Servico::verificaInstanciaAberta(int pOpcao)
{
    // Minutes: a row verified at 10:00:00 with a limit of 3 expires at 10:03:00.
    const int limite = EstadoProcesso::tempoInstancia;
    const QString consulta = QStringLiteral(
        "SELECT COD_LOJA, NUM_TIPO_FRENTE, DES_MAQUINA, HRA_ULT_VERIFICACAO, NUM_IP, DES_USUARIO_SO "
        "FROM TAB_INSTANCIA_ONLINE WHERE COD_LOJA = :COD_LOJA AND NUM_TIPO_FRENTE = :NUM_TIPO_FRENTE");
    const QList<ParametroSql> chave{{QStringLiteral(":COD_LOJA"), estado.CodLoja},
                                    {QStringLiteral(":NUM_TIPO_FRENTE"), estado.vNumTipoFrente}};
    struct Registro {
        LojaPraxal loja;
        int tipo = 0;
        QString maquina, ip, usuario;
        QDateTime verificacao;
    };
    Conexao& gst = DM.gst();
    // Only the first row is read, and the columns are reordered into the struct's fields.
    const auto ler = [&]() -> std::optional<Registro> {
        QSqlQuery q = gst.executar(consulta, chave);
        if (!q.next())
            return std::nullopt;
        return Registro{LojaPraxal(q.value(0).toInt()), q.value(1).toInt(), q.value(2).toString(),
                        q.value(4).toString(), q.value(5).toString(), q.value(3).toDateTime()};
    };
    // Deletes the store's row by store and front type only, whoever owns it.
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
            // A takeover needs both the IP and the OS user to differ; a row from the same IP under
            // another user still counts as not taken.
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

            // A row with an invalid timestamp counts as expired.
            const bool expirada = !r->verificacao.isValid()
                                  || r->verificacao.addSecs(qint64(limite) * 60) <= agora();
            const bool propria = r->loja == estado.CodLoja && r->tipo == estado.vNumTipoFrente
                                 && r->ip == m_maquina.ip && r->usuario == m_maquina.usuario;
            // A live row of this same machine and user is removed as a leftover of this copy's own
            // earlier run.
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
            m_porta.mensagem({TipoMensagem::Aviso, kTituloAplicacao,
                             QStringLiteral("Já existe um DRAVO aberto para esta loja.\n\nNome da máquina: \"%1\"\n"
                                            "Usuário do SO: %2\nIP: %3")
                                 .arg(r->maquina, r->usuario, r->ip)});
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
    // Stamps the current time on the store's row by store and front type, whichever copy's row it
    // is.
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
        // A failure is logged with the statement text and not rethrown, so the heartbeat never
        // ends the service.
        m_log.registrar({.data = agora(),
                         .titulo = QStringLiteral("Atualizando verificação de funcionamento."),
                         .texto = QStringLiteral("Falha na atualização de verificação de funcionamento"),
                         .mensagem = QStringLiteral("Erro : ") + RegistroOcorrencias::textoExcecao(e),
                         .instrucao = sql});
    }
}

}  // namespace dravo
