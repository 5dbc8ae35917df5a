/*
 * Builds an online test store and drives it. The constructor seeds the point-of-sale, control and
 * back-office databases through AmbienteLoja and binds three tax situations on both sides. It then
 * starts a Servico wired to a PortaGravadora and a Depuracao, whose trace lines are collected in
 * tracos. Every other method runs one statement on the movement (mov), control (ctl) or
 * back-office (bo) connection. The point-of-sale ones are keyed by opcoes.nrolojaFrente, mostly
 * terminal "001", and the date hoje. Writers insert rows for the service to pick up, and readers
 * return the lvretaguarda marks or back-office counts that show what it did.
 */
#include "loja_online.h"

#include "common/cipher.h"

#include <QSqlQuery>

namespace dravo::teste {

// The options are kept because later helpers read opcoes.nrolojaFrente rather than o. The steps
// below keep this order: fixture rows, then the antesDaPartida hook, then the service, so the
// service finds all reference data when it starts.
LojaOnline::LojaOnline(const OpcoesLojaOnline& o) : opcoes(o)
{
    // With a clock given, hoje takes its date, so every helper row carries the day the service
    // believes is today; without one, hoje keeps the member's currentDate.
    if (o.agora)
        hoje = o.agora().date();
    amb.semearLoja(1, kCnpjLoja, true, o.nrolojaFrente);
    VizirRecord r = amb.vizir();
    // Field 77 of the VIZIR record is overwritten with the option's CNPJ and written back; an
    // empty value is passed through unchanged.
    r.definirValor(77, o.cnpjVizir);
    amb.gravarVizir(r);
    // Only a positive version touches pf_loja, and the UPDATE has no WHERE, so every pf_loja row
    // gets it.
    if (o.versaoFrente > 0)
        amb.executar(amb.ctl(), QStringLiteral("UPDATE pf_loja SET versao = ?"), {o.versaoFrente});
    // Terminal 1 of back-office store 1; pdvNfce chooses 'S' or 'N' for FLG_NFCE.
    amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_PDV (COD_LOJA, COD_PDVINT, FLG_NFCE) VALUES (1, 1, ?)"),
                 {o.pdvNfce ? QStringLiteral("S") : QStringLiteral("N")});
    // The day is opened as today's date at 06:00:00, passed through Decrypt2 before being stored.
    amb.executar(amb.bo(), QStringLiteral("UPDATE TAB_LOJA SET DTA_ABRE_DIA = ?"),
                 {Decrypt2(hoje.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" 06:00:00"))});
    // One binding per situation: point-of-sale code -> back-office code.
    const auto tributo = [&](const char* frente, double perc, const char* ident, int cod, int tipo) {
        // The back-office PDV code is the number zero-padded to two digits: cod 1 gives "01", cod
        // 3 gives "03".
        const QString pdv = QStringLiteral("%1").arg(cod, 2, 10, QLatin1Char('0'));
        amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_TRIBUTACAO (COD_TRIBUTACAO, COD_TRIBUTACAO_PDV, "
                                              "DES_TRIBUTACAO, TIPO_TRIBUTACAO, VAL_ICMS, COD_BC_MR) VALUES (?, ?, ?, ?, ?, 0)"),
                     {cod, pdv, QStringLiteral("TRIB %1").arg(cod), tipo, perc});
        // Control side: the point-of-sale code with its percentage, then the converteTributacao
        // row that maps it, for this store number, to the padded back-office code.
        amb.executar(amb.ctl(), QStringLiteral("INSERT INTO tributacoes (codigo, percentual, Identificacao) VALUES (?, ?, ?)"),
                     {QLatin1String(frente), perc, QLatin1String(ident)});
        amb.executar(amb.ctl(), QStringLiteral("INSERT INTO converteTributacao (nroloja, tributacao, codTrib, tiporetag) "
                                               "VALUES (?, ?, ?, 16)"),
                     {o.nrolojaFrente, QLatin1String(frente), pdv});
    };
    // Point-of-sale "1" at 18 % maps to "01"; "I" (exempt) maps to "02" and "F" maps to "03", both
    // at 0 %.
    tributo("1", 18, "T", 1, 0);
    tributo("I", 0, "I", 2, 1);
    tributo("F", 0, "F", 3, 3);
    // The hook runs after the fixture rows and before the service exists, so whatever it writes is
    // present when FormCreate reads reference data.
    if (o.antesDaPartida)
        o.antesDaPartida(amb);
    // With semServico, s and ext stay null, and the destructor checks s before using it.
    if (o.semServico)
        return;
    dep.definirModo(true);
    // Each trace line keeps only the text after " Mensagem: " (11 characters): "x Mensagem: abc"
    // adds "abc". A line without the marker is kept whole.
    QObject::connect(&dep, &Depuracao::linha, [this](const QString& linha) {
        const qsizetype i = linha.indexOf(QStringLiteral(" Mensagem: "));
        tracos << (i < 0 ? linha : linha.mid(i + 11));
    });
    OpcoesServico os = amb.opcoes();
    // The service gets the same clock that set hoje, so its day and the rows' day agree.
    os.agora = o.agora;
    s = std::make_unique<Servico>(porta, dep, os);
    // ext keeps a reference to *s. Because it is declared after s, it is destroyed first. The
    // documents factory is called only when set; otherwise nullptr is passed.
    ext = std::make_unique<ExtensoesCiclo>(*s, o.instalar, o.documentos ? o.documentos(*s) : nullptr);
    s->definirExtensoes(ext.get());
    // A failed start throws with every message the window port received, joined by " / ".
    if (!s->FormCreate())
        throw std::runtime_error(porta.textosMensagens().join(" / ").toStdString());
    s->tsOnlineClick(true);
}

LojaOnline::~LojaOnline()
{
    // Switches the service offline at teardown only when it was created and is still online.
    if (s && s->estado.vOnline)
        s->tsOnlineClick(false);
}

void LojaOnline::cupom(const QString& numero, int tipo, int cupcancel)
{
    amb.executar(amb.mov(), QStringLiteral("INSERT INTO cupom (nroloja, pdv, dataproc, nrocupom, tipooperacao, cupcancel, "
                                           "FlagFimCupom) VALUES (?, '001', ?, ?, ?, ?, 1)"),
                 {opcoes.nrolojaFrente, hoje, numero, tipo, cupcancel});
}

// valorunitario is valor divided by qtd: qtd 2 and valor 10 give 5. valor fills both valor and
// valororiginal, and the time is fixed at 10:20:30.
void LojaOnline::item(const QString& numero, int seq, const QString& ean, double qtd, double valor, const char* trib)
{
    amb.executar(amb.mov(), QStringLiteral("INSERT INTO itens (nroloja, pdv, dataproc, nrocupom, item, codigo, quantidade, "
                                           "valor, valororiginal, valorunitario, tributaca, horaminseg) VALUES "
                                           "(?, '001', ?, ?, ?, ?, ?, ?, ?, ?, ?, '10:20:30')"),
                 {opcoes.nrolojaFrente, hoje, numero, seq, ean, qtd, valor, valor, valor / qtd, QLatin1String(trib)});
}

// The row starts unread (lvretaguarda 0) with fixed PIS/COFINS texts; an invalid emission time
// becomes hoje at 10:00.
void LojaOnline::nfce(const QString& numero, int numeroNfe, const QVariant& chave, int status, const QDateTime& emissao)
{
    amb.executar(amb.mov(), QStringLiteral("INSERT INTO nfce (nroloja, lvretaguarda, PDV, DataProc, NroCupom, numero_nfe, "
                                           "chave_nfe, vPIS, vCOFINS, Status, dthr_emit_nfe) "
                                           "VALUES (?, 0, '001', ?, ?, ?, ?, '0.65', '3.00', ?, ?)"),
                 {opcoes.nrolojaFrente, hoje, numero, numeroNfe, chave, status,
                  emissao.isValid() ? emissao : QDateTime(hoje, QTime(10, 0))});
}

// Reads the receipt's lvretaguarda through contar, matching the number only, not store or date.
int LojaOnline::lido(const QString& numero)
{
    return amb.contar(amb.mov(), QStringLiteral("SELECT lvretaguarda FROM cupom WHERE nrocupom = ?"), {numero});
}

// Takes the lowest mark over every nfce row of that number, so one row still at a lower mark
// decides the result.
int LojaOnline::nfceLido(const QString& numero)
{
    return amb.contar(amb.mov(), QStringLiteral("SELECT MIN(lvretaguarda) FROM nfce WHERE NroCupom = ?"), {numero});
}

// Matched by store, terminal "001", hoje and number; with no such receipt nothing changes.
void LojaOnline::totalCupom(const QString& numero, double total, double troco, const QString& operador, const QTime& fim)
{
    amb.executar(amb.mov(), QStringLiteral("UPDATE cupom SET total = ?, troco = ?, operador = ?, horafim = ? WHERE nroloja = ? "
                                           "AND pdv = '001' AND dataproc = ? AND nrocupom = ?"),
                 {total, troco, operador, fim, opcoes.nrolojaFrente, hoje, numero});
}

// Operator '5' at 07:00:05 on the given terminal, dated hoje.
void LojaOnline::abertura(qint64 numAbertura, double dinInicial, const QString& nrocupom, const QString& pdv)
{
    amb.executar(amb.mov(), QStringLiteral("INSERT INTO aberturas (nroloja, Pdv, DataProc, NumAbertura, Operador, DinInicial, "
                                           "HoraMinSeg, nrocupom) VALUES (?, ?, ?, ?, '5', ?, '07:00:05', ?)"),
                 {opcoes.nrolojaFrente, pdv, hoje, numAbertura, dinInicial, nrocupom});
}

void LojaOnline::fechamento(qint64 numAbertura, const QString& nrocupom, const QString& pdv)
{
    amb.executar(amb.mov(), QStringLiteral("INSERT INTO fechamentos (nroloja, Pdv, DataProc, NumAbertura, Operador, HoraMinSeg, "
                                           "nrocupom) VALUES (?, ?, ?, ?, '5', '22:10:00', ?)"),
                 {opcoes.nrolojaFrente, pdv, hoje, numAbertura, nrocupom});
}

void LojaOnline::suprimento(const QString& nrocupom, int item, double valor)
{
    // The cupom row is inserted only when none exists for that key. Two reinforcements on one
    // receipt therefore share one cupom row and add two cupom_suprimentos lines.
    if (amb.contar(amb.mov(), QStringLiteral("SELECT COUNT(*) FROM cupom WHERE nroloja = ? AND pdv = '001' AND dataproc = ? "
                                             "AND nrocupom = ?"),
                   {opcoes.nrolojaFrente, hoje, nrocupom})
        == 0)
        amb.executar(amb.mov(), QStringLiteral("INSERT INTO cupom (nroloja, pdv, dataproc, nrocupom, FlagFimCupom, operador, "
                                               "HoraMinSeg) VALUES (?, '001', ?, ?, 1, '5', '09:15:20')"),
                     {opcoes.nrolojaFrente, hoje, nrocupom});
    amb.executar(amb.mov(), QStringLiteral("INSERT INTO cupom_suprimentos (nroloja, pdv, DataProc, nrocupom, item, operador, "
                                           "valor) VALUES (?, '001', ?, ?, ?, '5', ?)"),
                 {opcoes.nrolojaFrente, hoje, nrocupom, item, valor});
}

int LojaOnline::eventoLido(const QString& tabela, const QString& nrocupom)
{
    // tabela is spliced into the SQL text, not bound, so it must be a table name with nrocupom and
    // lvretaguarda columns.
    return amb.contar(amb.mov(), QStringLiteral("SELECT MIN(lvretaguarda) FROM %1 WHERE nrocupom = ?").arg(tabela), {nrocupom});
}

void LojaOnline::fpagtoCupom(const QString& numero, int sequencia, int codfpagto, double valor, int trocoCentavos)
{
    // valor is a decimal amount, while trocoCentavos is an integer count of cents, so 150 means
    // 1.50.
    amb.executar(amb.mov(), QStringLiteral("INSERT INTO fpagtoCupom (nroloja, pdv, dataproc, nrocupom, sequencia, codfpagto, "
                                           "Valor, troco) VALUES (?, '001', ?, ?, ?, ?, ?, ?)"),
                 {opcoes.nrolojaFrente, hoje, numero, sequencia, codfpagto, valor, trocoCentavos});
}

void LojaOnline::cheques(const QString& numero, int sequencia, const QString& nrocheque, const QString& cpfCgc,
                         const QDate& datadep, const QVariant& banco, const QString& cmc7, const QString& supervisor)
{
    // A null QString becomes a typed NULL, while an empty non-null "" stays empty text. The {}
    // defaults are null, so omitted fields are written as NULL, as are an invalid banco (NULL int)
    // and an invalid datadep (NULL date).
    const auto texto = [](const QString& t) { return t.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(t); };
    amb.executar(amb.mov(), QStringLiteral("INSERT INTO cheques (nroloja, pdv, dataproc, nrocupom, seqfpagto, banco, "
                                           "nrocheque, cmc7, CpfCgc, datadep, supervisor) VALUES (?, '001', ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {opcoes.nrolojaFrente, hoje, numero, sequencia, banco.isValid() ? banco : QVariant(QMetaType(QMetaType::Int)),
                  texto(nrocheque), texto(cmc7), texto(cpfCgc),
                  datadep.isValid() ? QVariant(datadep) : QVariant(QMetaType(QMetaType::QDate)), texto(supervisor)});
}

void LojaOnline::regtef(const QString& numero, int sequencia, int parcelas, const QString& nrocartao,
                        const QString& nsutrans, const QString& codbandeira, const QString& rede)
{
    // Same conversion as in cheques: omitted card fields reach the table as NULL.
    const auto texto = [](const QString& t) { return t.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(t); };
    amb.executar(amb.mov(), QStringLiteral("INSERT INTO regtef (nroloja, pdv, DataProc, nrocupom, seqfpagtos, codbandeira, "
                                           "rede, nrocartao, nsutrans, parcelas) VALUES (?, '001', ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {opcoes.nrolojaFrente, hoje, numero, sequencia, texto(codbandeira), texto(rede), texto(nrocartao),
                  texto(nsutrans), parcelas});
}

void LojaOnline::convenio(const QString& numero, int sequencia, int codconvenio, const QString& cpfcliente,
                          int numparcelas, double valorparcela)
{
    amb.executar(amb.mov(), QStringLiteral("INSERT INTO convenio (nroloja, pdv, dataproc, nrocupom, seqfpagtos, codconvenio, "
                                           "cpfcliente, numparcelas, valorparcela) VALUES (?, '001', ?, ?, ?, ?, ?, ?, ?)"),
                 {opcoes.nrolojaFrente, hoje, numero, sequencia, codconvenio, cpfcliente, numparcelas, valorparcela});
}

void LojaOnline::itemtroca(const QString& numero, const QString& cupomOrigem, const QString& pdvOrigem,
                           const QDate& dataOrigem)
{
    // item is always 1, and a missing origin date falls back to hoje.
    amb.executar(amb.mov(), QStringLiteral("INSERT INTO itemtroca (nroloja, pdv, dataproc, nrocupom, item, pdv_origem, "
                                           "cupom_origem, data_origem) VALUES (?, '001', ?, ?, 1, ?, ?, ?)"),
                 {opcoes.nrolojaFrente, hoje, numero, pdvOrigem, cupomOrigem, dataOrigem.isValid() ? dataOrigem : hoje});
}

void LojaOnline::meiospagto(int codigo, const QVariant& referencia, bool contravale)
{
    // Written to the control database, with contravale stored as 1 or 0.
    amb.executar(amb.ctl(), QStringLiteral("INSERT INTO meiospagto (codigo, referencia, contravale) VALUES (?, ?, ?)"),
                 {codigo, referencia, contravale ? 1 : 0});
}

void LojaOnline::entidadeLoja(int codEntidade, int numTipo, const QString& tecla, const QString& parcelaAdm)
{
    // The entity is described as "ENTIDADE <code>" and linked to back-office store 1 only.
    amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_ENTIDADE (COD_ENTIDADE, DES_ENTIDADE, NUM_TIPO) VALUES (?, ?, ?)"),
                 {codEntidade, QStringLiteral("ENTIDADE %1").arg(codEntidade), numTipo});
    amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_ENTIDADE_LOJA (COD_ENTIDADE, COD_LOJA, DES_TECLA, "
                                          "FLG_CARTAO_PARC_ADM) VALUES (?, 1, ?, ?)"),
                 {codEntidade, tecla, parcelaAdm});
}

int LojaOnline::itens(int cupom)
{
    // Counts rows of that receipt number across every store, terminal and date.
    return amb.contar(amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_PRODUTO_PDV WHERE NUM_CUPOM_FISCAL = ?"), {cupom});
}

double LojaOnline::estoque(const QString& ean)
{
    // Sums every stock row of the EAN; COALESCE turns "no rows" into 0.
    return amb.valor(amb.bo(), QStringLiteral("SELECT COALESCE(SUM(QTD_ESTOQUE), 0) FROM TST_ESTOQUE WHERE COD_EAN = ?"), {ean})
        .toDouble();
}

void LojaOnline::falha(const QString& tabela, int vezes, const QString& tipo)
{
    amb.executar(amb.bo(), QStringLiteral("INSERT INTO TST_FALHA_PROGRAMADA (NOM_TABELA, TIPO_FALHA, QTD_FALHAS) VALUES (?, ?, ?)"),
                 {tabela, tipo, vezes});
}

int LojaOnline::anexosDoProcesso()
{
    // The file is this test's own: every other user attachment is the service's.
    return amb.contar(amb.bo(), QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE "
                                               "MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0"));
}

int LojaOnline::ocorrenciasGravadas(const QString& titulo)
{
    // Counts what the service persisted in the back office, unlike titulos, which lists what
    // reached the window port.
    return amb.contar(amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_OCORRENCIA_ONLINE WHERE DES_TITULO = ?"), {titulo});
}

QStringList LojaOnline::titulos() const
{
    QStringList l;
    // Titles in the order the port received them.
    for (const auto& o : porta.ocorrencias)
        l << o.titulo;
    return l;
}

QString comDigitoChave(const QString& chave43)
{
    // Modulo 11, weights 2 to 9 from the right; remainders 0 and 1 give 0.
    int soma = 0, peso = 2;
    for (qsizetype i = chave43.size() - 1; i >= 0; --i) {
        soma += chave43.at(i).digitValue() * peso;
        // Weights run 2,3,…,9 and then restart at 2, so the ninth digit from the right gets 2
        // again.
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    // "12" gives 2·2 + 1·3 = 7, remainder 7, digit 4, so "124". "6" gives 12, remainder 1, so
    // digit 0 and "60".
    return chave43 + QString::number(resto < 2 ? 0 : 11 - resto);
}

// The number is padded to 9 digits (42 gives "000000042") before the check digit is appended.
QString chaveNfceTeste(int numero)
{
    // State 35, July 2024, the test store's CNPJ, model 65, series 1, the number, normal
    // emission, a fixed code.
    return comDigitoChave(QStringLiteral("352407") + kCnpjLoja + QStringLiteral("65001")
                          + QStringLiteral("%1").arg(numero, 9, 10, QLatin1Char('0')) + QStringLiteral("112345678"));
}

}  // namespace dravo::teste
