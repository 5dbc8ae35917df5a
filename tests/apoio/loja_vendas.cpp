/*
 * Supports a sales test. Free functions build access keys from fixed state and year-month parts
 * plus kCnpjLoja and let teste::comDigitoChave append the check digit. LojaVendas seeds one or
 * more point-of-sale stores, starts a Servico on them and offers row writers and readers over test
 * connections. Every write goes through executar, which afterwards has the started service forget
 * its session facts so its next cycle reads the databases again. The constructor checks that the
 * service identified the first store, then clears what startup recorded, so a test sees only its
 * own occurrences and traces.
 */
#include "loja_vendas.h"

#include <stdexcept>

namespace dravo::vendas {

QString comDigito(const QString& chave43) { return teste::comDigitoChave(chave43); }

// The series is padded to 3 digits and the number to 9, then emission type "1" and the code
// follow: series 1, number 42 gives "001" + "000000042".
QString chaveNfce(int serie, int numero, const QString& codigo)
{
    return comDigito(QStringLiteral("35") + QStringLiteral("2407") + kCnpjLoja + QStringLiteral("65")
                     + QStringLiteral("%1").arg(serie, 3, 10, QLatin1Char('0'))
                     + QStringLiteral("%1").arg(numero, 9, 10, QLatin1Char('0')) + QStringLiteral("1") + codigo);
}

// Model 59; the SAT serial is used as given and the CF-e number is padded to 6 digits, so 7 gives
// "000007".
QString chaveSat(const QString& serieSat, int numeroCfe, const QString& codigo)
{
    return comDigito(QStringLiteral("35") + QStringLiteral("2407") + kCnpjLoja + QStringLiteral("59") + serieSat
                     + QStringLiteral("%1").arg(numeroCfe, 6, 10, QLatin1Char('0')) + codigo);
}

LojaVendas::LojaVendas(const QList<LojaFrenteTeste>& lojas)
{
    // lojas must not be empty, since first() is called on it; the first entry is the store the
    // service must identify.
    const LojaFrenteTeste& servida = lojas.first();
    m_amb.semearLoja(1, servida.cgc, true, servida.nroloja);
    // Every further store gets a pf_loja row at version 5000. m_servico does not exist yet, so
    // executar skips the forget step here.
    for (qsizetype i = 1; i < lojas.size(); ++i)
        executar(ctl(), QStringLiteral("INSERT INTO pf_loja (nroloja, cgc, razao, nome_fantasia, versao) VALUES (?, ?, ?, ?, 5000)"),
                 {lojas[i].nroloja, lojas[i].cgc, QStringLiteral("Loja %1 Ltda").arg(lojas[i].nroloja),
                  QStringLiteral("Loja %1").arg(lojas[i].nroloja)});
    dep.definirModo(true);
    QObject::connect(&dep, &Depuracao::linha, [this](const QString& linha) {
        const qsizetype i = linha.indexOf(QStringLiteral(" Mensagem: "));
        tracos << (i < 0 ? linha : linha.mid(i + 11));
    });
    // The service gets a machine identity of its own and the "-vendas" connection suffix on top of
    // the environment's options.
    OpcoesServico o = m_amb.opcoes(IdentidadeMaquina{QStringLiteral("CAIXA-VENDAS"), QStringLiteral("/opt/dravo/"),
                                                     QStringLiteral("10.1.1.1"), QStringLiteral("caixa")});
    o.sufixoConexao = QStringLiteral("-vendas");
    m_servico = std::make_unique<Servico>(porta, dep, o);
    if (!m_servico->FormCreate())
        throw std::runtime_error("FormCreate falhou");
    // Throws unless the service resolved back-office store 1 and the first store's point-of-sale
    // number.
    if (m_servico->estado.CodLoja != LojaPraxal(1) || m_servico->estado.CodLojaVexa != LojaVexa(servida.nroloja))
        throw std::runtime_error("loja não identificada");
    // What the start produced is dropped, so assertions count only what happens after
    // construction.
    porta.ocorrencias.clear();
    porta.informacoes.clear();
    tracos.clear();
}

// The service is released before any member is destroyed, while porta, dep and m_amb still exist.
LojaVendas::~LojaVendas() { m_servico.reset(); }

QStringList LojaVendas::titulosOcorrencias() const
{
    QStringList l;
    for (const OcorrenciaInfo& o : porta.ocorrencias)
        l << o.titulo;
    return l;
}

// Returns the first match, or null. The pointer refers into porta.ocorrencias and is valid only
// until that list changes.
const OcorrenciaInfo* LojaVendas::ocorrencia(const QString& titulo) const
{
    for (const OcorrenciaInfo& o : porta.ocorrencias)
        if (o.titulo == titulo)
            return &o;
    return nullptr;
}

QSqlDatabase LojaVendas::bo() { return m_amb.bo(); }
QSqlDatabase LojaVendas::ctl() { return m_amb.ctl(); }
QSqlDatabase LojaVendas::mov() { return m_amb.mov(); }

QVariant LojaVendas::valor(QSqlDatabase db, const QString& sql, const QVariantList& params)
{
    return m_amb.valor(db, sql, params);
}

void LojaVendas::executar(QSqlDatabase db, const QString& sql, const QVariantList& params)
{
    m_amb.executar(db, sql, params);
    // What a test writes happens between two cycles: the session's facts are read again.
    if (m_servico)
        m_servico->fatos().esquecer();
}

int LojaVendas::contar(QSqlDatabase db, const QString& sql, const QVariantList& params)
{
    return m_amb.contar(db, sql, params);
}

void LojaVendas::versaoFrente(int versao) { executar(ctl(), QStringLiteral("UPDATE pf_loja SET versao = ?"), {versao}); }

void LojaVendas::cupom(int loja, const QString& pdv, const QDate& data, const QString& nrocupom, int lv)
{
    executar(mov(), QStringLiteral("INSERT INTO cupom (nroloja, lvretaguarda, pdv, dataproc, nrocupom, FlagFimCupom) "
                                   "VALUES (?, ?, ?, ?, ?, 1)"),
             {loja, lv, pdv, data, nrocupom});
}

void LojaVendas::nfce(int loja, const QString& pdv, const QDate& data, const QString& nrocupom, int numero,
                      const QString& chave, int status, const QDateTime& emissao, int lv, const QString& pis,
                      const QString& cofins, const QString& protocolo)
{
    // lv is bound twice, to lvretaguarda and to LV. An invalid emission time becomes the given
    // date at 10:00.
    executar(mov(), QStringLiteral("INSERT INTO nfce (nroloja, lvretaguarda, PDV, DataProc, NroCupom, numero_nfe, chave_nfe, "
                                   "protocolo_nfe, vPIS, vCOFINS, Status, dthr_emit_nfe, LV) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {loja, lv, pdv, data, nrocupom, numero, chave, protocolo, pis, cofins, status,
              emissao.isValid() ? QVariant(emissao) : QVariant(QDateTime(data, QTime(10, 0))), lv});
}

void LojaVendas::fpagto(int loja, const QString& pdv, const QDate& data, const QString& nrocupom, int sequencia, int lv)
{
    // Payment method 1 and value 10 are fixed; only the key and sequence vary.
    executar(mov(), QStringLiteral("INSERT INTO fpagtoCupom (nroloja, lvretaguarda, pdv, dataproc, nrocupom, sequencia, "
                                   "codfpagto, Valor) VALUES (?, ?, ?, ?, ?, ?, 1, 10)"),
             {loja, lv, pdv, data, nrocupom, sequencia});
}

int LojaVendas::lvCupom(int loja, const QString& pdv, const QDate& data, const QString& nrocupom)
{
    const QVariant v = valor(mov(), QStringLiteral("SELECT lvretaguarda FROM cupom WHERE nroloja = ? AND pdv = ? AND "
                                                   "dataproc = ? AND nrocupom = ?"),
                             {loja, pdv, data, nrocupom});
    // An invalid value (nothing read) gives -1, which a test can tell apart from mark 0.
    return v.isValid() ? v.toInt() : -1;
}

void LojaVendas::pdv(int loja, int pdv, const QVariant& flgNfce, const QVariant& codSat)
{
    // An invalid flgNfce or codSat is written as a typed NULL (string or int).
    executar(bo(), QStringLiteral("INSERT INTO TAB_PDV (COD_LOJA, COD_PDVINT, FLG_NFCE, COD_SAT) VALUES (?, ?, ?, ?)"),
             {loja, pdv, flgNfce.isValid() ? flgNfce : QVariant(QMetaType::fromType<QString>()),
              codSat.isValid() ? codSat : QVariant(QMetaType::fromType<int>())});
}

void LojaVendas::sat(int codSat, const QString& serie)
{
    executar(bo(), QStringLiteral("INSERT INTO TAB_SAT (COD_SAT, NUM_SERIE_SAT) VALUES (?, ?)"), {codSat, serie});
}

void LojaVendas::seq(int loja, const QDate& data, int pdv, int cupom, int numCfe, const QVariant& chave)
{
    // An invalid key is written as a NULL string.
    executar(bo(), QStringLiteral("INSERT INTO TAB_SEQ_CUPOM (COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ, NUM_CFE, NUM_CHAVE_CFE) "
                                  "VALUES (?, ?, ?, ?, ?, ?)"),
             {loja, data, pdv, cupom, numCfe, chave.isValid() ? chave : QVariant(QMetaType::fromType<QString>())});
}

void LojaVendas::item(int loja, const QDate& data, int pdv, int cupom, double valor, const QString& cancelado)
{
    // NUM_SEQ_ITEM is one more than the rows in the whole table, not per receipt: with 3 rows
    // anywhere, the next item gets 4.
    const int seq = contar(bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_PRODUTO_PDV")) + 1;
    executar(bo(), QStringLiteral("INSERT INTO TAB_PRODUTO_PDV (COD_EAN, COD_LOJA, NUM_PDV, DTA_SAIDA, NUM_CUPOM_FISCAL, "
                                  "QTD_TOTAL_PRODUTO, VAL_TOTAL_PRODUTO, NUM_SEQ_ITEM, FLG_CUPOM_CANCELADO) "
                                  "VALUES ('7891234567895', ?, ?, ?, ?, 1, ?, ?, ?)"),
             {loja, pdv, data, cupom, valor, seq, cancelado});
}

}  // namespace dravo::vendas
