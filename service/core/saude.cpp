/*
 * Keeps the service's latest health state and running counters behind one mutex, fed by notices
 * from the cycle, the connections and the occurrence log. The state covers start, online flag,
 * last cycle, last writes, reconnection, tax divergences and the last occurrence. json() renders a
 * snapshot as an object with null for anything not yet known. metricas() turns the counters and
 * gauges into Prometheus text exposition lines and reads the pending and elapsed values back from
 * that object.
 */
#include "saude.h"

#include "registro_ocorrencias.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QMutexLocker>

namespace dravo {

namespace {

QJsonValue quando(const QDateTime& d)
{
    // An invalid time becomes JSON null. A valid one is converted to a fixed offset, so the ISO
    // text carries its offset explicitly, for example "…T10:00:00-03:00".
    return d.isValid() ? QJsonValue(d.toOffsetFromUtc(d.offsetFromUtc()).toString(Qt::ISODate)) : QJsonValue();
}

// Seconds from `desde` to `agora`; null when `desde` is not known.
QJsonValue idade(const QDateTime& desde, const QDateTime& agora)
{
    // A negative span, such as a start later than now, is clamped to 0. Example: from 10:00:00 to
    // 10:01:30 gives 90.
    return desde.isValid() ? QJsonValue(std::max<qint64>(0, desde.secsTo(agora))) : QJsonValue();
}

const char* nomeBanco(int banco)
{
    // 0, which means no database, and any other value give null, which leaves banco_reconectando
    // null.
    switch (banco) {
    case 1: return "retaguarda";
    case 2: return "frente";
    default: return nullptr;
    }
}

// A label value of the text format: backslash, quote and line break escaped.
QByteArray rotulo(const QString& texto)
{
    QByteArray b = texto.toUtf8();
    // Backslashes are escaped first, so the backslashes added for quotes and line breaks are not
    // doubled. Example: a"b becomes a\"b.
    b.replace('\\', "\\\\");
    b.replace('"', "\\\"");
    b.replace('\n', "\\n");
    return b;
}

}  // namespace

// The start time is the fallback base for segundos_desde_ultimo_ciclo until the first cycle ends.
PainelSaude::PainelSaude() : m_iniciado(QDateTime::currentDateTime()) {}

void PainelSaude::inicio(const InicioConcluido& i)
{
    QMutexLocker l(&m_mutex);
    m_inicio = i;
}

void PainelSaude::online(bool ligado)
{
    QMutexLocker l(&m_mutex);
    m_online = ligado;
}

void PainelSaude::ciclo(const ResumoCiclo& r)
{
    QMutexLocker l(&m_mutex);
    m_ultimoCiclo = r;
    // A summary without an end time is stamped with the moment it was received.
    if (!m_ultimoCiclo->fim.isValid())
        m_ultimoCiclo->fim = QDateTime::currentDateTime();
    // The counters accumulate over every cycle, while m_ultimoCiclo keeps only the latest summary.
    ++m_ciclos;
    m_transferidos += r.transferidos;
    m_retidos += r.retidos;
    m_ignorados += r.ignorados;
}

void PainelSaude::escritas(const QDateTime& retaguarda, const QDateTime& frente, const QDateTime& controle)
{
    QMutexLocker l(&m_mutex);
    m_retaguarda = retaguarda;
    m_frente = frente;
    m_controle = controle;
}

void PainelSaude::reconectando(bool emCurso)
{
    QMutexLocker l(&m_mutex);
    m_reconectando = emCurso;
    // When a reconnection ends, the database being waited on is cleared, whether or not it came
    // back.
    if (!emCurso)
        m_bancoReconectando = 0;
}

void PainelSaude::reconexao(const TentativaReconexao& t)
{
    QMutexLocker l(&m_mutex);
    // A failed attempt records which database is still down; a successful one clears it and counts
    // one reconnection.
    m_bancoReconectando = t.conectou ? 0 : t.banco;
    if (t.conectou)
        ++m_reconexoes;
}

void PainelSaude::tributacoes(const AvisoTributacoes& a)
{
    // Only a verified notice replaces the list, even with an empty list; other notice kinds leave
    // the last known divergences in place.
    if (a.tipo != AvisoTributacoes::Tipo::Verificada)
        return;
    QMutexLocker l(&m_mutex);
    m_divergencias = a.divergencias;
}

void PainelSaude::ocorrencia(const OcorrenciaInfo& o)
{
    QMutexLocker l(&m_mutex);
    m_ultimaOcorrencia = o;
    // Counts are keyed by label, so every unknown type shares the "Sem classificação" bucket.
    ++m_ocorrencias[rotuloTipoOcorrencia(o.tipo)];
}

QJsonObject PainelSaude::json(const QDateTime& agora) const
{
    QMutexLocker l(&m_mutex);
    QJsonObject j;
    j[QStringLiteral("programa")] = QStringLiteral("QAR_DRAVO_VEXA");
    j[QStringLiteral("versao")] = QCoreApplication::applicationVersion();
    j[QStringLiteral("pid")] = QCoreApplication::applicationPid();
    j[QStringLiteral("iniciado_em")] = quando(m_iniciado);
    j[QStringLiteral("agora")] = quando(agora);
    j[QStringLiteral("online")] = m_online;
    // Stays null until inicio() has been called.
    j[QStringLiteral("conectado")] = m_inicio ? QJsonValue(m_inicio->conectado) : QJsonValue();
    // A store code of 0 or less is reported as null.
    j[QStringLiteral("loja")] = m_inicio && m_inicio->codLoja > 0 ? QJsonValue(m_inicio->codLoja) : QJsonValue();

    QJsonObject pendencia;
    // A negative pendentes means the count is unknown, so all four pending fields become null
    // together.
    const bool pendenciaConhecida = m_ultimoCiclo && m_ultimoCiclo->pendentes >= 0;
    pendencia[QStringLiteral("cupons")] = pendenciaConhecida ? QJsonValue(m_ultimoCiclo->pendentes) : QJsonValue();
    pendencia[QStringLiteral("mais_antigo")] = pendenciaConhecida ? quando(m_ultimoCiclo->pendenteMaisAntigo) : QJsonValue();
    pendencia[QStringLiteral("idade_mais_antigo_s")] =
        pendenciaConhecida ? idade(m_ultimoCiclo->pendenteMaisAntigo, agora) : QJsonValue();
    pendencia[QStringLiteral("lida_em")] = pendenciaConhecida ? quando(m_ultimoCiclo->fim) : QJsonValue();
    j[QStringLiteral("pendencia_frente")] = pendencia;

    if (m_ultimoCiclo) {
        QJsonObject c;
        c[QStringLiteral("fim")] = quando(m_ultimoCiclo->fim);
        c[QStringLiteral("lidos")] = m_ultimoCiclo->lidos;
        c[QStringLiteral("transferidos")] = m_ultimoCiclo->transferidos;
        c[QStringLiteral("ignorados")] = m_ultimoCiclo->ignorados;
        c[QStringLiteral("retidos")] = m_ultimoCiclo->retidos;
        c[QStringLiteral("interrompido")] = m_ultimoCiclo->interrompido;
        j[QStringLiteral("ultimo_ciclo")] = c;
    } else {
        j[QStringLiteral("ultimo_ciclo")] = QJsonValue();
    }
    // Before any cycle, the elapsed time is measured from the panel's construction.
    j[QStringLiteral("segundos_desde_ultimo_ciclo")] = idade(m_ultimoCiclo ? m_ultimoCiclo->fim : m_iniciado, agora);

    QJsonObject escritas;
    escritas[QStringLiteral("retaguarda")] = quando(m_retaguarda);
    escritas[QStringLiteral("frente")] = quando(m_frente);
    escritas[QStringLiteral("controle")] = quando(m_controle);
    j[QStringLiteral("ultima_escrita")] = escritas;

    j[QStringLiteral("reconectando")] = m_reconectando;
    const char* banco = nomeBanco(m_bancoReconectando);
    // Named only while a reconnection is in progress and the database number is 1 or 2.
    j[QStringLiteral("banco_reconectando")] =
        m_reconectando && banco ? QJsonValue(QString::fromLatin1(banco)) : QJsonValue();

    QJsonArray divergencias;
    for (const TributacaoDivergente& d : m_divergencias) {
        QJsonObject o;
        o[QStringLiteral("cod_trib_int_praxal")] = d.COD_TRIB_INT_PRAXAL;
        o[QStringLiteral("cod_trib_pdv_praxal")] = d.COD_TRIB_PRAXAL;
        o[QStringLiteral("icms_praxal")] = d.VAL_ICMS_RET;
        o[QStringLiteral("cod_trib_frente")] = d.COD_TRIB_PDV;
        o[QStringLiteral("icms_frente")] = d.VAL_ICMS_FRNT;
        divergencias.append(o);
    }
    j[QStringLiteral("tributacoes_divergentes")] = divergencias;

    if (m_ultimaOcorrencia) {
        QJsonObject o;
        o[QStringLiteral("data")] = quando(m_ultimaOcorrencia->data);
        o[QStringLiteral("tipo")] = rotuloTipoOcorrencia(m_ultimaOcorrencia->tipo);
        o[QStringLiteral("titulo")] = m_ultimaOcorrencia->titulo;
        o[QStringLiteral("texto")] = m_ultimaOcorrencia->texto;
        o[QStringLiteral("excecao")] = m_ultimaOcorrencia->excecao;
        o[QStringLiteral("pdv")] = m_ultimaOcorrencia->pdv;
        o[QStringLiteral("cupom")] = m_ultimaOcorrencia->cupom;
        o[QStringLiteral("gravada")] = m_ultimaOcorrencia->gravada;
        j[QStringLiteral("ultima_ocorrencia")] = o;
    } else {
        j[QStringLiteral("ultima_ocorrencia")] = QJsonValue();
    }

    QJsonObject contadores;
    contadores[QStringLiteral("ciclos")] = m_ciclos;
    contadores[QStringLiteral("cupons_transferidos")] = m_transferidos;
    contadores[QStringLiteral("cupons_retidos")] = m_retidos;
    contadores[QStringLiteral("cupons_ignorados")] = m_ignorados;
    contadores[QStringLiteral("reconexoes")] = m_reconexoes;
    QJsonObject porTipo;
    for (auto it = m_ocorrencias.cbegin(); it != m_ocorrencias.cend(); ++it)
        porTipo[it.key()] = it.value();
    contadores[QStringLiteral("ocorrencias")] = porTipo;
    j[QStringLiteral("contadores")] = contadores;
    return j;
}

QByteArray PainelSaude::metricas(const QDateTime& agora) const
{
    // json() locks the same mutex itself, so it runs before this lock is taken. The values read
    // from j and those read from the fields therefore come from two separate lock holds.
    const QJsonObject j = json(agora);
    QMutexLocker l(&m_mutex);
    QByteArray m;
    const auto metrica = [&m](const char* nome, const char* tipo, const char* ajuda) {
        // Writes the HELP and TYPE header lines that precede a metric's samples.
        m += QByteArray("# HELP ") + nome + ' ' + ajuda + "\n# TYPE " + nome + ' ' + tipo + '\n';
    };
    // Writes one sample with an optional label set and 15 significant digits. Example: with value
    // 2 and tipo="Erro - Dravo", the line is name{tipo="Erro - Dravo"} 2.
    const auto valor = [&m](const char* nome, double v, const QByteArray& rotulos = {}) {
        m += nome;
        if (!rotulos.isEmpty())
            m += '{' + rotulos + '}';
        m += ' ' + QByteArray::number(v, 'g', 15) + '\n';
    };
    metrica("dravo_cupons_transferidos_total", "counter", "Cupons transferidos para a retaguarda e marcados como lidos.");
    valor("dravo_cupons_transferidos_total", double(m_transferidos));
    metrica("dravo_cupons_retidos_total", "counter", "Cupons deixados sem leitura para o ciclo seguinte (retidos ou com falha).");
    valor("dravo_cupons_retidos_total", double(m_retidos));
    metrica("dravo_cupons_ignorados_total", "counter", "Cupons ignorados e marcados como lidos.");
    valor("dravo_cupons_ignorados_total", double(m_ignorados));
    metrica("dravo_ciclos_total", "counter", "Ciclos concluídos.");
    valor("dravo_ciclos_total", double(m_ciclos));
    metrica("dravo_reconexoes_total", "counter", "Reconexões a um banco de dados perdido.");
    valor("dravo_reconexoes_total", double(m_reconexoes));
    metrica("dravo_ocorrencias_total", "counter", "Ocorrências registradas, por tipo.");
    // All occurrence types share one header and differ only by their tipo label.
    for (auto it = m_ocorrencias.cbegin(); it != m_ocorrencias.cend(); ++it)
        valor("dravo_ocorrencias_total", double(it.value()), "tipo=\"" + rotulo(it.key()) + '"');
    metrica("dravo_online", "gauge", "1 quando a integração está online.");
    valor("dravo_online", m_online ? 1 : 0);
    metrica("dravo_reconectando", "gauge", "1 enquanto o serviço espera um banco de dados perdido.");
    valor("dravo_reconectando", m_reconectando ? 1 : 0);
    const QJsonObject pendencia = j.value(QStringLiteral("pendencia_frente")).toObject();
    // When the pending count is unknown, both pending gauges are left out entirely instead of
    // being given a value.
    if (!pendencia.value(QStringLiteral("cupons")).isNull()) {
        metrica("dravo_pendencia_cupons", "gauge", "Cupons finalizados até hoje ainda não lidos no frente de caixa.");
        valor("dravo_pendencia_cupons", pendencia.value(QStringLiteral("cupons")).toDouble());
        metrica("dravo_pendencia_idade_segundos", "gauge", "Idade do cupom não lido mais antigo (0 sem pendência).");
        // A null age, meaning no oldest pending receipt, is written as 0.
        valor("dravo_pendencia_idade_segundos", pendencia.value(QStringLiteral("idade_mais_antigo_s")).toDouble(0));
    }
    metrica("dravo_segundos_desde_ultimo_ciclo", "gauge", "Segundos desde o fim do último ciclo (ou desde o início).");
    valor("dravo_segundos_desde_ultimo_ciclo", j.value(QStringLiteral("segundos_desde_ultimo_ciclo")).toDouble());
    metrica("dravo_tributacoes_divergentes", "gauge", "Tributações divergentes entre a retaguarda e o frente.");
    valor("dravo_tributacoes_divergentes", double(m_divergencias.size()));
    return m;
}

}  // namespace dravo
