// The back-office schema: every table, column, key and routine the service relies on;
// the same objects whichever way the files are loaded (embedded, server, isql-fb).

#include "support.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

using namespace dravo::testdb;
using namespace dravo::testdb::test;

namespace {

// Columns the service and the viewer read or write, per table or view.
const QMap<QString, QString> kBackOfficeColumns = {
    {QStringLiteral("TAB_LOJA"),
     QStringLiteral("COD_LOJA DES_LOJA DES_FANTASIA NUM_CGC COD_CIDADE DES_SIGLA MOD_ONLINE NUM_PDV TIPO_LOJA "
                    "NUM_VER_BD_R FLG_DESATIVADA DTA_ABRE_DIA DTA_FECH_EST DTA_FECH_FIN DTA_FECH_FIS")},
    {QStringLiteral("TAB_PARAMETRO_LOJA"),
     QStringLiteral("COD_LOJA NUM_DIA_VM TIPO_REDE_ONLINE TRUNCA_VAL_DEB_ICMS TIPO_INTEGRA_FRENTE")},
    {QStringLiteral("TAB_PARAMETRO_EMPRESA"), QStringLiteral("COD_PARCEIRO")},
    {QStringLiteral("TAB_PDV"),
     QStringLiteral("COD_LOJA COD_PDVINT COD_SAT FLG_NFCE FLG_CAIXA_RECEB FLG_EMUSO TIPO_PDV TIPO_DECIMAL")},
    {QStringLiteral("TAB_SAT"), QStringLiteral("COD_SAT NUM_SERIE_SAT")},
    {QStringLiteral("TAB_ENTIDADE"),
     QStringLiteral("COD_ENTIDADE DES_ENTIDADE NUM_TIPO FLG_PGTO_BCO FLG_FINANC_LIQ FLG_CALC_VENCTO FLG_QUIT_AUT "
                    "COD_CATEGORIA COD_SUBCATEGORIA VAL_DESCONTO DES_BANDEIRA QTD_DIAS_CARENCIA")},
    {QStringLiteral("TAB_ENTIDADE_LOJA"),
     QStringLiteral("COD_ENTIDADE COD_LOJA DES_TECLA COD_CONDICAO NUM_CONDICAO FLG_SINTETICO COD_BANCO DES_CC PER_TAXA "
                    "COD_FORNECEDOR NUM_DIA_BASE FLG_CARTAO_PARC_ADM")},
    {QStringLiteral("TAB_ENTIDADE_BIN"), QStringLiteral("COD_ENTIDADE COD_BIN")},
    {QStringLiteral("TAB_FORNECEDOR"), QStringLiteral("COD_FORNECEDOR DES_REDE_TEF")},
    {QStringLiteral("TAB_CONDICAO"), QStringLiteral("COD_CONDICAO DES_DEFINICAO")},
    {QStringLiteral("VW_CONDICAO_CLIENTE"), QStringLiteral("COD_CLIENTE COD_ENTIDADE NUM_CONDICAO COD_CONDICAO")},
    {QStringLiteral("TAB_CLIENTE"),
     QStringLiteral("COD_CLIENTE DES_CLIENTE NUM_CGC COD_CIDADE DES_SIGLA COD_CONDICAO NUM_CONDICAO COD_CONVENIO "
                    "COD_STATUS_PDV VAL_LIMITE_CREDITO NUM_DIA_FECHA FLG_EMPRESA FLG_ENVIA_CODIGO FLG_EST_CIVIL "
                    "FLG_PROFISSAO FLG_RESIDENCIA FLG_SEXO")},
    {QStringLiteral("TAB_LOJA_CLIENTE"), QStringLiteral("COD_CLIENTE COD_LOJA")},
    {QStringLiteral("TAB_PROXIMO_CODIGO"), QStringLiteral("CAMPO COD_LOJA PROXIMO_VALOR")},
    {QStringLiteral("TAB_TRIBUTACAO"),
     QStringLiteral("COD_TRIBUTACAO COD_TRIBUTACAO_PDV DES_TRIBUTACAO TIPO_TRIBUTACAO COD_SIT_TRIBUTARIA VAL_ICMS "
                    "VAL_REDUCAO_BASE_CALCULO COD_BC_MR FLG_TRIB_FORN_SIMPLES")},
    {QStringLiteral("TAB_TIPO_MOV"), QStringLiteral("COD_TIPO STATUS_TIPO")},
    {QStringLiteral("TAB_BANCO"), QStringLiteral("COD_BANCO")},
    {QStringLiteral("TAB_FERIADO"), QStringLiteral("NUM_DIA NUM_MES DES_FERIADO")},
    {QStringLiteral("TAB_FECHAMENTO"), QStringLiteral("COD_LOJA DTA_FECHAMENTO TIPO_FECHA")},
    {QStringLiteral("TAB_INVENTARIO"), QStringLiteral("COD_LOJA DTA_INVENTARIO")},
    {QStringLiteral("TAB_CONTROLE_FISCAL"), QStringLiteral("COD_LOJA NUM_MR")},
    {QStringLiteral("TAB_SEQ_CUPOM"),
     QStringLiteral("COD_LOJA DTA_SEQ NUM_PDV NUM_SEQ NUM_CFE NUM_CHAVE_CFE NUM_SERIE_SAT VAL_PIS_SAT VAL_COFINS_SAT "
                    "FLG_CANCELADO NUM_VERSAO_ONLINE")},
    {QStringLiteral("TAB_CUPOM_CANCELADO"),
     QStringLiteral("COD_LOJA DTA_SEQ NUM_PDV NUM_SEQ NUM_CFE NUM_CHAVE_CFE TIPO_CUPOM FLG_ESTORNO")},
    {QStringLiteral("TAB_PRODUTO_PDV"),
     QStringLiteral("NUM_IDENT COD_EAN COD_LOJA NUM_PDV TIPO_IND_3_11 QTD_TOTAL_PRODUTO VAL_TOTAL_PRODUTO "
                    "VAL_PRECO_VENDA VAL_VENDA_PDV DTA_SAIDA DES_HORA VAL_ICMS VAL_BC_ICMS VAL_DEB_ICMS_FISC "
                    "DES_SITUACAO_TRIB NUM_CUPOM_FISCAL COD_VENDEDOR VAL_DESCONTO VAL_ACRESCIMO TIPO_SINC TIM_HORA "
                    "DTA_MENSAL NUM_PEDIDO COD_TRIBUTACAO NUM_SEQ_ITEM COD_CLASSIF_VENDA FLG_CUPOM_CANCELADO "
                    "VAL_TOTAL_PRODUTO_FISC")},
    {QStringLiteral("TAB_CUPOM_FINALIZADORA"),
     QStringLiteral("COD_LOJA DTA_VENDA NUM_CUPOM_FISCAL NUM_PDV COD_OPERADOR COD_CLIENTE NUM_CPF_CNPJ VAL_RECEBIDO "
                    "VAL_TROCO COD_TIPO HORA_MOV NUM_SEQ_FIN COD_FINALIZADORA VAL_LIQUIDO DTA_VENCIMENTO_CHEQUE "
                    "NUM_DOCTO COD_BANCO COD_BARRA NUM_PARCELA QTD_PARCELA COD_SUPERVISOR NUM_NSU_SITEF NUM_BIN_TEF "
                    "COD_VENDEDOR NUM_CPF_NFX NUM_TIPO_TROCO")},
    {QStringLiteral("TAB_CUPOM_PDV"),
     QStringLiteral("COD_LOJA DTA_VENDA NUM_PDV NUM_CUPOM_FISCAL NUM_SEQ_FIN FLG_FINANCEIRO")},
    {QStringLiteral("TAB_FLUXO"),
     QStringLiteral(
         "NUM_REGISTRO COD_LOJA TIPO_CONTA TIPO_PARCEIRO COD_PARCEIRO DES_PARCEIRO NUM_CGC_CPF NUM_CGC_CPF_TITULAR "
         "DES_TITULAR COD_ENTIDADE COD_ENTIDADE_PDV DTA_EMISSAO DTA_ENTRADA DTA_VENCIMENTO DTA_PGTO DTA_QUITADA "
         "DTA_ACEITE NUM_PEDIDO NUM_DOCTO NUM_NF NUM_SERIE_NF VAL_TOTAL_NF COD_BANCO COD_BANCO_PGTO DES_CC COD_BARRA "
         "FLG_ACEITE TIPO_ACEITE COD_CONVENIO NUM_PDV NUM_CUPOM_FISCAL NUM_CONDICAO COD_CONDICAO COD_CATEGORIA "
         "COD_SUBCATEGORIA VAL_PARCELA VAL_JUROS VAL_TAXA_ADM VAL_TESOURARIA NUM_PARCELA QTD_PARCELA NUM_SEQ_FIN "
         "NUM_FORMA_PGTO_PDV FLG_LEITURA_VDA FLG_IMPORT FLG_PEDIDO FLG_QUITADO DES_USUARIO_QUIT NUM_BORDERO "
         "COD_SUPERVISOR COD_OPERADOR HRA_MOV COD_BANDEIRA_TEF NUM_BIN_TEF NUM_NSU_HOST_TEF NUM_NSU_SITEF "
         "COD_INSTITUICAO_TEF COD_ESTABELECIMENTO_TEF COD_TIPO COD_CHAVE COD_CHAVE_CTB DES_OBSERVACAO "
         "FLG_CONFERIDO_TES FLG_ELETRONICO COD_MOTIVO")},
    {QStringLiteral("TAB_FLUXO_REFERENCIA"),
     QStringLiteral("COD_LOJA DTA_ENTRADA NUM_PDV NUM_CUPOM_FISCAL VAL_PARCELA")},
    {QStringLiteral("TAB_CAIXA_MOV_TEMP"),
     QStringLiteral("COD_LOJA COD_CAIXA DTA_MOV HRA_MOV COD_OPERADOR COD_ENTIDADE COD_TIPO VALOR_MOV STATUS_MOV "
                    "STATUS_ONLINE NUM_CUPOM_FISCAL NUM_SEQ NUM_TIPO_TROCO")},
    {QStringLiteral("TAB_TESOURARIA_STATUS"),
     QStringLiteral("COD_LOJA NUM_PDV DTA_MOV TIPO_STATUS FLG_CONFERINDO USU_CONFERINDO COMPUTER_NAME")},
    {QStringLiteral("TAB_MR"),
     QStringLiteral("COD_MR COD_LOJA NUM_PDV DTA_LANCAMENTO NUM_REDUCAO_Z NUM_CRO NUM_CUP_INICIAL NUM_CUP_FINAL "
                    "VAL_GT_INICIAL VAL_GT_FINAL VAL_VENDA_BRUTA VAL_CANCELAMTO VAL_DESCONTOS VAL_SUBSTITUICAO "
                    "VAL_ISENTO VAL_NAO_TRIBUT VAL_IMPOSTO VAL_BC_ICMS_0 VAL_BC_ICMS_1 VAL_BC_ICMS_2 VAL_BC_ICMS_3 "
                    "VAL_BC_ICMS_4 VAL_BC_ICMS_5 VAL_BC_ICMS_6 VAL_BC_ICMS_7 VAL_BC_ICMS_8 VAL_BC_ICMS_9 "
                    "FLG_CONFERIDO")},
    {QStringLiteral("TAB_PEDIDO"),
     QStringLiteral("COD_LOJA NUM_PEDIDO NUM_PED_SEQ COD_LOTE COD_PARCEIRO TIPO_PARCEIRO TIPO_RECEBIMENTO "
                    "COD_CLASSIF_VENDA DTA_EFETIVACAO")},
    {QStringLiteral("TAB_LOG_VENDA"), QStringLiteral("COD_LOJA DTA_VENDA DES_OBSERVACAO USUARIO DTA_ALTERACAO")},
    {QStringLiteral("TAB_FRENTE_REPROC"),
     QStringLiteral("COD_REPROC COD_LOJA NUM_PDV NUM_CUPOM DTA_CUPOM TIPO_REPROC DES_MOTIVO DTA_INCLUSAO "
                    "DTA_CONCLUSAO FLG_CONCLUIDO")},
    {QStringLiteral("TMP_STP_REL_CONF_CAIXA"), QStringLiteral("COD_LOJA DTA_MOV NUM_PDV")},
    {QStringLiteral("TAB_INSTANCIA_ONLINE"),
     QStringLiteral("COD_LOJA NUM_TIPO_FRENTE DES_MAQUINA HRA_ULT_VERIFICACAO DTA_CADASTRO DES_PATH_APLICACAO NUM_IP "
                    "DES_USUARIO_SO")},
    {QStringLiteral("TAB_OCORRENCIA_ONLINE"),
     QStringLiteral("COD_OCORRENCIA COD_LOJA DTA_OCORRENCIA DTA_CUPOM NUM_PDV NUM_CUPOM_FISCAL DES_TITULO DES_EXCECAO "
                    "DES_TEXTO DES_SQL NUM_TIPO")},
    {QStringLiteral("TAB_LOG_ONLINE"),
     QStringLiteral("COD_LOG DTA_LOG COD_LOJA DES_USUARIO DES_MAQUINA DES_PATH_APLICACAO NUM_IP DES_LOG NUM_TIPO_LOG "
                    "NUM_PDV DTA_MR")},
};

// Routine -> its input parameters in order (and, for a selectable one, its outputs).
const QMap<QString, QString> kRoutineInputs = {
    {QStringLiteral("STP_LEITURA_VDA_CANC_TOTAL_COO"),
     QStringLiteral("PAR_COD_LOJA PAR_DTA_SAIDA PAR_DTA_MENSAL PAR_NUM_PDV PAR_NUM_CUPOM")},
    {QStringLiteral("STP_LEITURA_VDA_CANC_TOTAL"), QStringLiteral("PAR_COD_LOJA PAR_DTA_SAIDA PAR_DTA_MENSAL PAR_NUM_PDV")},
    {QStringLiteral("STP_LEITURA_VDA_CANC_TEMP"), QStringLiteral("PAR_COD_LOJA PAR_DTA_SAIDA PAR_NUM_PDV")},
    {QStringLiteral("STP_AJU_VDA_ANO"), QStringLiteral("PAR_DTA_SAIDA PAR_COD_LOJA PAR_TIPO")},
    {QStringLiteral("STP_LEITURA_VDA_CANCELA"), QStringLiteral("PAR_COD_LOJA PAR_DTA_SAIDA PAR_NUM_PDV")},
    {QStringLiteral("STP_DELETA_FINANCEIRO"), QStringLiteral("PAR_COD_LOJA PAR_DTA_ENTRADA PAR_NUM_PDV")},
    {QStringLiteral("STP_REL_TES_VDA"), QStringLiteral("PAR_COD_LOJA PAR_DTA_MOV")},
    {QStringLiteral("STP_RESUMO_VENDAS"), QStringLiteral("PLOJA PDATA")},
};

// name -> columns in key order
const QMap<QString, QString> kKeys = {
    {QStringLiteral("PK_TAB_SEQ_CUPOM"), QStringLiteral("COD_LOJA DTA_SEQ NUM_PDV NUM_SEQ NUM_CFE")},
    {QStringLiteral("PK_TAB_CUPOM_FINALIZADORA"),
     QStringLiteral("COD_LOJA DTA_VENDA NUM_PDV NUM_CUPOM_FISCAL NUM_SEQ_FIN")},
    {QStringLiteral("UK_CAIXA_MOV_TEMP"),
     QStringLiteral("COD_LOJA COD_CAIXA DTA_MOV NUM_CUPOM_FISCAL NUM_SEQ COD_TIPO COD_ENTIDADE")},
    {QStringLiteral("PK_TAB_INSTANCIA_ONLINE"), QStringLiteral("COD_LOJA NUM_TIPO_FRENTE")},
};

// Gives the field names of a table or view in position order, trimmed by textRows. The list is
// empty when no relation has exactly this stored name (unquoted names are stored in upper case),
// and the first test uses that to report a missing table.
QStringList columnsOf(QSqlDatabase& db, const QString& relation)
{
    return textRows(db,
                        QStringLiteral("SELECT RDB$FIELD_NAME FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = ? "
                                       "ORDER BY RDB$FIELD_POSITION"),
                        {relation});
}

// Every column of a table as its declaration reads: position, name, type, identity,
// nullability.
QStringList declaration(QSqlDatabase& db, const QString& relation)
{
    // Each column becomes one line:
    // "position|name|type|subtype|precision|scale|length|identity|nullflag". COALESCE turns
    // missing metadata into fixed values, such as -1 for a column that is not an identity and 0
    // for a nullable one. Only the attributes of RDB$FIELDS are selected, not the name of its
    // domain, so two tables whose columns got different generated domain names still compare
    // equal.
    return textRows(
        db,
        QStringLiteral(
            "SELECT RF.RDB$FIELD_POSITION, RF.RDB$FIELD_NAME, F.RDB$FIELD_TYPE, COALESCE(F.RDB$FIELD_SUB_TYPE, 0), "
            "COALESCE(F.RDB$FIELD_PRECISION, 0), F.RDB$FIELD_SCALE, COALESCE(F.RDB$CHARACTER_LENGTH, 0), "
            "COALESCE(RF.RDB$IDENTITY_TYPE, -1), COALESCE(RF.RDB$NULL_FLAG, 0) "
            "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
            "WHERE RF.RDB$RELATION_NAME = ? ORDER BY RF.RDB$FIELD_POSITION"),
        {relation});
}

// Gives the columns of a named primary-key or unique constraint, taken from the segments of the
// index behind it, in segment order. The list is empty when no constraint has that name.
QStringList keyColumns(QSqlDatabase& db, const QString& constraint)
{
    return textRows(db,
                        QStringLiteral("SELECT S.RDB$FIELD_NAME FROM RDB$RELATION_CONSTRAINTS C "
                                       "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = C.RDB$INDEX_NAME "
                                       "WHERE C.RDB$CONSTRAINT_NAME = ? ORDER BY S.RDB$FIELD_POSITION"),
                        {constraint});
}

// Returns true when some index of the relation has exactly these columns in this order, joined by
// single spaces. For example, "COD_LOJA DTA_LOG" matches an index on (COD_LOJA, DTA_LOG) but not
// one on (DTA_LOG, COD_LOJA), and not one with a third segment. It runs one segment query for each
// index.
bool hasIndexOn(QSqlDatabase& db, const QString& relation, const QString& columns)
{
    const auto indexes = textRows(db,
                                      QStringLiteral("SELECT RDB$INDEX_NAME FROM RDB$INDICES WHERE RDB$RELATION_NAME = ?"),
                                      {relation});
    for (const QString& index : indexes) {
        const auto segments = textRows(
            db,
            QStringLiteral("SELECT RDB$FIELD_NAME FROM RDB$INDEX_SEGMENTS WHERE RDB$INDEX_NAME = ? ORDER BY RDB$FIELD_POSITION"),
            {index});
        if (segments.join(QLatin1Char(' ')) == columns)
            return true;
    }
    return false;
}

// The user-defined objects of a database with what defines them.
QStringList objects(QSqlDatabase& db)
{
    QStringList out;
    out << textRows(db, QStringLiteral("SELECT 'R ' || RDB$RELATION_NAME FROM RDB$RELATIONS "
                                           "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"));
    out << textRows(db, QStringLiteral("SELECT 'P ' || RDB$PROCEDURE_NAME FROM RDB$PROCEDURES "
                                           "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"));
    out << textRows(db, QStringLiteral("SELECT 'T ' || RDB$TRIGGER_NAME || ' ' || RDB$RELATION_NAME FROM "
                                           "RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"));
    // The exception row has two columns, so textRows joins them with '|' and the exception's
    // message text is compared as well as its name.
    out << textRows(db, QStringLiteral("SELECT 'E ' || RDB$EXCEPTION_NAME, RDB$MESSAGE FROM RDB$EXCEPTIONS "
                                           "ORDER BY 1"));
    // Only primary-key and unique constraints are listed. Names starting with INTEG_ or RDB$ are
    // names the engine assigns, not names from the scripts, so they are left out.
    out << textRows(db, QStringLiteral("SELECT 'C ' || RDB$CONSTRAINT_NAME FROM RDB$RELATION_CONSTRAINTS "
                                           "WHERE RDB$CONSTRAINT_TYPE IN ('PRIMARY KEY', 'UNIQUE') "
                                           "AND RDB$CONSTRAINT_NAME NOT STARTING WITH 'INTEG_' "
                                           "AND RDB$CONSTRAINT_NAME NOT STARTING WITH 'RDB$' ORDER BY 1"));
    // Each index line carries its table and its unique flag, with a null flag read as 0, so a
    // change of uniqueness also shows up as a difference.
    out << textRows(db, QStringLiteral("SELECT 'I ' || RDB$INDEX_NAME || ' ' || RDB$RELATION_NAME || ' ' || "
                                       "COALESCE(RDB$UNIQUE_FLAG, 0) FROM RDB$INDICES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) "
                                       "= 0 AND RDB$INDEX_NAME NOT STARTING WITH 'RDB$' ORDER BY 1"));
    // Each user relation's full declaration is added as "NAME:line,line,...". This query needs no
    // ORDER BY, because the whole list is sorted afterwards.
    for (const QString& relation : textRows(db, QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS "
                                                                   "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0")))
        out << relation + QLatin1Char(':') + declaration(db, relation).join(QLatin1Char(','));
    // Sorting makes the result independent of query order and of the order the objects were
    // created in, so databases loaded in different ways compare by plain list equality.
    out.sort();
    return out;
}

}  // namespace

// Checks the back-office database against what the service needs. Every listed table or view must
// exist and contain each listed column, and extra columns are allowed. Routine parameters, key
// columns, the PK_FLUXO unique index and the two online-log indexes must match exactly.
TEST(BackOfficeSchema, HoldsEveryTableColumnKeyAndRoutineTheServiceUses)
{
    DRAVO_REQUIRE_SERVERS();
    BackOffice bo;
    for (auto it = kBackOfficeColumns.cbegin(); it != kBackOfficeColumns.cend(); ++it) {
        // SCOPED_TRACE tags every failure inside this loop with the table name.
        SCOPED_TRACE(it.key().toStdString());
        const QStringList actual = columnsOf(bo.db(), it.key());
        // An ASSERT is used because, for a missing relation, each column check would fail
        // separately with no useful detail.
        ASSERT_FALSE(actual.isEmpty()) << "table or view missing";
        for (const QString& column : it.value().split(QLatin1Char(' ')))
            EXPECT_TRUE(actual.contains(column)) << column.toStdString();
    }
    for (auto it = kRoutineInputs.cbegin(); it != kRoutineInputs.cend(); ++it) {
        // RDB$PARAMETER_TYPE 0 selects input parameters. Comparing the joined text checks both the
        // names and their order, so an extra, missing or reordered parameter fails. A missing
        // routine gives "" against the expected text.
        const QStringList inputs = textRows(bo.db(),
                                                QStringLiteral("SELECT RDB$PARAMETER_NAME FROM RDB$PROCEDURE_PARAMETERS "
                                                               "WHERE RDB$PROCEDURE_NAME = ? AND RDB$PARAMETER_TYPE = 0 "
                                                               "ORDER BY RDB$PARAMETER_NUMBER"),
                                                {it.key()});
        EXPECT_EQ(inputs.join(QLatin1Char(' ')), it.value()) << it.key().toStdString();
    }
    // Type 1 selects output parameters; only STP_RESUMO_VENDAS has its outputs checked, and
    // against an exact list.
    EXPECT_EQ(textRows(bo.db(), QStringLiteral("SELECT RDB$PARAMETER_NAME FROM RDB$PROCEDURE_PARAMETERS WHERE "
                                                   "RDB$PROCEDURE_NAME = 'STP_RESUMO_VENDAS' AND RDB$PARAMETER_TYPE = "
                                                   "1 ORDER BY RDB$PARAMETER_NUMBER"))
                  .join(QLatin1Char(' ')),
              QStringLiteral("OUT_LOJA OUT_DATA OUT_PDV OUT_TOTAL_MR OUT_TOTAL_ITENS OUT_TOTAL_FINANCEIRO "
                             "OUT_DES_DIFERENCA"));
    // Key columns are compared in key order, so a constraint with the right columns in a different
    // order still fails.
    for (auto it = kKeys.cbegin(); it != kKeys.cend(); ++it)
        EXPECT_EQ(keyColumns(bo.db(), it.key()).join(QLatin1Char(' ')), it.value()) << it.key().toStdString();
    // PK_FLUXO is a unique index over the receipt line (its behaviour: Markers, StandIns).
    EXPECT_EQ(textRows(bo.db(), QStringLiteral("SELECT RDB$RELATION_NAME, RDB$UNIQUE_FLAG FROM RDB$INDICES WHERE "
                                               "RDB$INDEX_NAME = 'PK_FLUXO'")),
              QStringList{QStringLiteral("TAB_FLUXO|1")});
    // hasIndexOn requires an exact column sequence, so any other index on these tables does not
    // satisfy this check.
    EXPECT_TRUE(hasIndexOn(bo.db(), QStringLiteral("TAB_OCORRENCIA_ONLINE"), QStringLiteral("COD_LOJA DTA_OCORRENCIA")));
    EXPECT_TRUE(hasIndexOn(bo.db(), QStringLiteral("TAB_LOG_ONLINE"), QStringLiteral("COD_LOJA DTA_LOG")));
}

// The agreed DDL is used to create reference tables in the same database, and each real table's
// declaration must equal its reference's declaration. Types, lengths, precision, identity and
// nullability must all match, not only the column names.
TEST(BackOfficeSchema, ServiceTablesAreDeclaredExactlyAsAgreed)
{
    DRAVO_REQUIRE_SERVERS();
    BackOffice bo;
    // The agreed declarations, created under other names in the same database.
    const QMap<QString, QString> agreed = {
        {QStringLiteral("TAB_INSTANCIA_ONLINE"),
         QStringLiteral("(COD_LOJA INTEGER NOT NULL, NUM_TIPO_FRENTE INTEGER NOT NULL, DES_MAQUINA VARCHAR(255), "
                        "HRA_ULT_VERIFICACAO TIMESTAMP, DTA_CADASTRO DATE, DES_PATH_APLICACAO VARCHAR(500), NUM_IP "
                        "VARCHAR(40), DES_USUARIO_SO VARCHAR(50), CONSTRAINT PK_REF_INSTANCIA PRIMARY KEY (COD_LOJA, "
                        "NUM_TIPO_FRENTE))")},
        {QStringLiteral("TAB_OCORRENCIA_ONLINE"),
         QStringLiteral("(COD_OCORRENCIA INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, COD_LOJA INTEGER, "
                        "DTA_OCORRENCIA TIMESTAMP, DTA_CUPOM DATE, NUM_PDV INTEGER, NUM_CUPOM_FISCAL INTEGER, "
                        "DES_TITULO VARCHAR(200), DES_EXCECAO VARCHAR(4000), DES_TEXTO VARCHAR(4000), DES_SQL "
                        "VARCHAR(8000), NUM_TIPO SMALLINT)")},
        {QStringLiteral("TAB_LOG_ONLINE"),
         QStringLiteral("(COD_LOG INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, DTA_LOG TIMESTAMP, COD_LOJA "
                        "INTEGER, DES_USUARIO VARCHAR(100), DES_MAQUINA VARCHAR(255), DES_PATH_APLICACAO "
                        "VARCHAR(500), NUM_IP VARCHAR(40), DES_LOG VARCHAR(4000), NUM_TIPO_LOG SMALLINT, NUM_PDV "
                        "INTEGER, DTA_MR DATE)")},
    };
    // The reference names are REF_SERVICO_1 to REF_SERVICO_3. QMap iterates in key order, so
    // TAB_INSTANCIA_ONLINE gets 1, TAB_LOG_ONLINE gets 2 and TAB_OCORRENCIA_ONLINE gets 3. The
    // agreed DDL names its key PK_REF_INSTANCIA, so the reference's constraint name differs from
    // the real table's key; declaration() does not compare constraint names.
    int n = 0;
    for (auto it = agreed.cbegin(); it != agreed.cend(); ++it) {
        const QString reference = QStringLiteral("REF_SERVICO_%1").arg(++n);
        // exec throws if the agreed DDL is refused, which ends the test.
        exec(bo.db(), QStringLiteral("CREATE TABLE %1 %2").arg(reference, it.value()));
        // declaration() leaves out the table name but keeps column names and positions, so a real
        // table and its reference compare column by column.
        EXPECT_EQ(declaration(bo.db(), it.key()), declaration(bo.db(), reference)) << it.key().toStdString();
    }
    // The service never supplies the log keys.
    exec(bo.db(), QStringLiteral("INSERT INTO TAB_OCORRENCIA_ONLINE (COD_LOJA, DES_SQL) VALUES (1, ?)"),
         {QString(8000, QLatin1Char('x'))});
    // Neither insert into TAB_OCORRENCIA_ONLINE supplies COD_OCORRENCIA, and the first one also
    // fills DES_SQL with 8000 characters, its full declared width.
    exec(bo.db(), QStringLiteral("INSERT INTO TAB_OCORRENCIA_ONLINE (COD_LOJA) VALUES (1)"));
    exec(bo.db(), QStringLiteral("INSERT INTO TAB_LOG_ONLINE (COD_LOJA) VALUES (1)"));
    // Two distinct keys show that the identity gave each row its own value. A COUNT of 1 on
    // COD_LOG shows that the generated key is not null, since COUNT(column) skips nulls.
    EXPECT_EQ(scalar(bo.db(), QStringLiteral("SELECT COUNT(DISTINCT COD_OCORRENCIA) FROM TAB_OCORRENCIA_ONLINE")).toInt(), 2);
    EXPECT_EQ(scalar(bo.db(), QStringLiteral("SELECT COUNT(COD_LOG) FROM TAB_LOG_ONLINE")).toInt(), 1);
}

// The same scripts are loaded three ways: by the embedded loader, through the private Firebird
// server, and by isql-fb reading the files directly. The object lists of all three must be
// identical.
TEST(BackOfficeSchema, ServerAndIsqlLoadTheSameObjectsAsTheEmbeddedLoader)
{
    DRAVO_REQUIRE_SERVERS();
    // The Firebird server settings come from DRAVO_TEST_FB_* in the environment.
    const QString fbHost = qEnvironmentVariable("DRAVO_TEST_FB_HOST");
    ASSERT_FALSE(fbHost.isEmpty()) << "DRAVO_TEST_FB_* are set by scripts/lib/servers.sh with the MariaDB ones";
    BackOffice embedded;
    const QStringList expected = objects(embedded.db());
    // The size floor keeps two nearly empty lists from passing the equality checks by matching
    // each other.
    ASSERT_GT(expected.size(), 60);

    // Through the private Firebird server.
    FirebirdLocation server;
    server.path = uniqueTempPath(QStringLiteral("retaguarda_servidor.fdb"));
    server.host = fbHost;
    server.port = qEnvironmentVariableIntValue("DRAVO_TEST_FB_PORT");
    server.user = qEnvironmentVariable("DRAVO_TEST_FB_USER");
    server.password = qEnvironmentVariable("DRAVO_TEST_FB_PASSWORD");
    const QString where = createBackOfficeOnServer(server.host, server.port, server.user, server.password, server.path);
    EXPECT_EQ(where, QStringLiteral("%1/%2:%3").arg(server.host).arg(server.port).arg(server.path));
    {
        // The inner block closes this connection before the isql part begins.
        ScopedConnection conn(openFirebird(server, uniqueConnectionName()));
        EXPECT_EQ(objects(conn.db()), expected);
    }

    // Through isql-fb, the files as they are.
    const QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    ASSERT_FALSE(isql.isEmpty()) << "isql-fb (firebird3.0-utils) is part of the toolchain";
    FirebirdLocation viaIsql;
    viaIsql.path = uniqueTempPath(QStringLiteral("retaguarda_isql.fdb"));
    const QString input = uniqueTempPath(QStringLiteral("carga.sql"));
    {
        // The script creates the database with a 16384-byte page size and UTF8 as the default
        // character set. SET BAIL ON makes isql stop at the first failing statement. Then
        // backoffice.sql and standins.sql are read from dbDir(), in that order.
        QFile f(input);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("CREATE DATABASE '%1' USER 'SYSDBA' PAGE_SIZE 16384 DEFAULT CHARACTER SET UTF8;\n"
                               "SET BAIL ON;\nINPUT '%2/firebird/backoffice.sql';\nINPUT '%2/firebird/standins.sql';\n")
                    .arg(viaIsql.path, dbDir())
                    .toUtf8());
    }
    QProcess p;
    // -q runs quietly, -ch UTF8 sets the connection character set, and -i reads the script file
    // that was just written.
    p.start(isql, {QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("UTF8"), QStringLiteral("-i"), input});
    // The wait is 60000 ms, so a hung isql fails the test after one minute.
    ASSERT_TRUE(p.waitForFinished(60000));
    // Standard output and standard error are joined, so a failure message shows both.
    const QString output = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    ASSERT_EQ(p.exitCode(), 0) << output.toStdString();
    // The output is checked as well as the exit code, so an error that isql prints fails the test
    // even when the exit code is 0.
    EXPECT_FALSE(output.contains(QStringLiteral("Statement failed"))) << output.toStdString();
    // The file isql created is opened and compared with the embedded loader's object list.
    ScopedConnection conn(openFirebird(viaIsql, uniqueConnectionName()));
    EXPECT_EQ(objects(conn.db()), expected);
}
