/*
 * Produces SQL text in the syntax of the back-office kind m_bd: Firebird/InterBase, SQL Server or
 * Oracle. Most builders choose between the kinds with oracle(), sqlServer() or firebird() and fall
 * back to the Firebird form. AcertProc rewrites a procedure call or selection written in Firebird
 * form into the form of the configured kind. chamadaProcedimento and selecaoProcedimento pass
 * their text through it. The free functions at the end depend on the Qt driver name instead. They
 * give the connection test, the current attachment's id and the statement that ends an attachment,
 * with empty text where a driver has no such statement.
 */
#include "dialeto.h"

namespace dravo {

QString Dialeto::DateToSQL(const QString& condicao, const QDate& valor) const
{
    const QString d = valor.toString(QStringLiteral("MM/dd/yyyy"));
    // Kinds numbered from 0 up to, but not including, BdOracle take a plain quoted month-first
    // literal after the condition. Oracle parses the same text with TO_DATE. Any other kind gets
    // empty text.
    if (m_bd >= 0 && m_bd < BdOracle)
        return QStringLiteral(" %1 '%2'").arg(condicao, d);
    if (m_bd == BdOracle)
        return QStringLiteral(" %1 TO_DATE('%2','MM/DD/RRRR')").arg(condicao, d);
    return {};
}

QString Dialeto::primeiraLinha(const QString& colunas, const QString& fromWhere,
                               const QString& ordem) const
{
    const QString ordenacao = ordem.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + ordem;
    // Without an order, ROWNUM joins the existing filter. fromWhere "FROM T WHERE A = 1" gives
    // "SELECT c FROM T WHERE A = 1 AND ROWNUM = 1". The test looks for WHERE anywhere in the text,
    // subqueries included.
    if (oracle()) {
        if (ordem.isEmpty()) {
            const bool temWhere = fromWhere.contains(QLatin1String("WHERE"), Qt::CaseInsensitive);
            return QStringLiteral("SELECT %1 %2%3ROWNUM = 1")
                .arg(colunas, fromWhere, temWhere ? QStringLiteral(" AND ") : QStringLiteral(" WHERE "));
        }
        // ROWNUM is given before ORDER BY: order inside, take the first row outside.
        return QStringLiteral("SELECT * FROM (SELECT %1 %2%3) WHERE ROWNUM = 1")
            .arg(colunas, fromWhere, ordenacao);
    }
    // SQL Server limits with TOP 1, and Firebird/InterBase with FIRST 1, both placed before the
    // columns.
    if (sqlServer())
        return QStringLiteral("SELECT TOP 1 %1 %2%3").arg(colunas, fromWhere, ordenacao);
    return QStringLiteral("SELECT FIRST 1 %1 %2%3").arg(colunas, fromWhere, ordenacao);
}

QString Dialeto::chamadaProcedimento(const QString& nome, const QStringList& parametros) const
{
    // The call is written in Firebird form and then rewritten by AcertProc. On Oracle, P with
    // parameters 1 and 2 becomes "BEGIN  P(1, 2); END;".
    return AcertProc(QStringLiteral("EXECUTE PROCEDURE %1(%2)").arg(nome, parametros.join(QStringLiteral(", "))));
}

QStringList Dialeto::linhasChamada(const QString& nome, const QStringList& parametros, OpcoesChamada opcoes) const
{
    const QString lista = parametros.join(QStringLiteral(", "));
    QStringList linhas;
    // The lines are returned without joining. SET DATEFORMAT is added only on SQL Server. Direct
    // EXEC applies only on SQL Server; otherwise the chamadaEmBloco option picks a BEGIN/END
    // block.
    if (opcoes.datasMesDiaAno && sqlServer())
        linhas << QStringLiteral("SET DATEFORMAT mdy");
    if (opcoes.execDireto && sqlServer())
        linhas << QStringLiteral("EXEC ") + nome + QLatin1Char(' ') + lista;
    else if (chamadaEmBloco(opcoes))
        linhas << QStringLiteral("BEGIN") << nome + QLatin1Char('(') + lista + QStringLiteral(");") << QStringLiteral("END;");
    else
        linhas << QStringLiteral("EXECUTE PROCEDURE %1(%2)").arg(nome, lista);
    return linhas;
}

QVariant Dialeto::parametroNumeroTexto(const QString& texto) const
{
    // Only Oracle gets a number. "1,5" becomes the double 1.5, and text that is not a number is
    // passed through as text.
    if (!oracle())
        return texto;
    bool ok = false;
    const double v = QString(texto).trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? QVariant(v) : QVariant(texto);
}

QString Dialeto::igualTextoFixo(const QString& coluna, const QString& parametro) const
{
    return (oracle() ? QStringLiteral("TRIM(%1)").arg(coluna) : coluna) + QStringLiteral(" = ") + parametro;
}

QString Dialeto::selecaoProcedimento(const QString& nome, const QStringList& parametros,
                                     const QString& resto) const
{
    QString texto = QStringLiteral("SELECT * FROM %1(%2)").arg(nome, parametros.join(QStringLiteral(", ")));
    if (!resto.isEmpty())
        texto += QLatin1Char(' ') + resto;
    return AcertProc(texto);
}

QString Dialeto::selecaoRotinaDoEsquema(const QStringList& colunas, const QString& esquema, const QString& nome,
                                       const QStringList& parametros) const
{
    const QString lista = parametros.join(QStringLiteral(", "));
    // SELECT is prefixed to the first column line, and the lines are joined with CRLF. An empty
    // column list yields only the FROM line.
    QStringList linhas = colunas;
    if (!linhas.isEmpty())
        linhas.first().prepend(QStringLiteral("SELECT "));
    if (oracle())
        linhas << QStringLiteral("FROM TABLE(%1.%2(%3))").arg(esquema, nome, lista);
    else
        linhas << QStringLiteral("FROM %1(%2) ").arg(nome, lista);
    return linhas.join(QStringLiteral("\r\n"));
}

namespace {

// Replaces the first occurrence (searched in the upper-cased text) of `de` by `para`.
bool substituirPrimeira(QString& texto, const QString& de, const QString& para)
{
    // The search runs on an upper-cased copy, so `de` must be given in upper case to match. The
    // position found is then used on the original text.
    const qsizetype pos = texto.toUpper().indexOf(de);
    if (pos < 0)
        return false;
    texto.replace(pos, de.size(), para);
    return true;
}

// At most n passes, each on the first occurrence found at that moment.
void substituirTodas(QString& texto, const QString& de, const QString& para, qsizetype n)
{
    // Stops at the first pass that finds nothing.
    for (qsizetype i = 0; i < n; ++i)
        if (!substituirPrimeira(texto, de, para))
            break;
}

}  // namespace

QString Dialeto::AcertProc(const QStringList& linhas) const
{
    QString texto = linhas.join(QStringLiteral("\r\n"));
    // Caps the passes; empty text gives n = -1, so there are no passes.
    const qsizetype n = texto.size() - 1;
    const QString crlf = QStringLiteral("\r\n");

    if (m_bd == BdFirebird || m_bd == BdInterbase) {
        // Firebird removes every CRLF with nothing in its place, so "A" and "B" become "AB"; lines
        // must carry their own spacing.
        substituirTodas(texto, crlf, QString(), n);
    } else if (m_bd == BdSqlServer) {
        // SQL Server leaves selections alone. "EXECUTE PROCEDURE P(1, 2)" passes once: "EXEC  P(1,
        // 2)", then "EXEC  P 1, 2)", then "EXEC  P 1, 2". The second pass changes nothing and ends
        // the loop.
        if (!texto.toUpper().startsWith(QLatin1String("SELEC"))) {
            for (qsizetype i = 0; i < n; ++i) {
                const bool a = substituirPrimeira(texto, QStringLiteral("EXECUTE PROCEDURE"), QStringLiteral("EXEC "));
                const bool b = substituirPrimeira(texto, QStringLiteral("("), QStringLiteral(" "));
                const bool c = substituirPrimeira(texto, QStringLiteral(")"), QString());
                if (!a && !b && !c)
                    break;
            }
        }
    } else if (m_bd == BdOracle) {
        if (texto.toUpper().contains(QLatin1String("EXECU"))) {
            // Each call opens a block, and one ";" and END close the whole text. "EXECUTE
            // PROCEDURE P(1)" becomes "BEGIN  P(1); END;".
            substituirTodas(texto, QStringLiteral("EXECUTE PROCEDURE"), QStringLiteral("BEGIN "), n);
            if (!texto.endsWith(QLatin1Char(';')))
                texto += QLatin1Char(';');
            texto += QStringLiteral(" END;");
        }
        if (texto.toUpper().contains(QLatin1String("FROM STP"))) {
            // Each pass must skip what it already rewrote ("FROM TABLE(STP" holds no "FROM STP").
            substituirTodas(texto, QStringLiteral("FROM STP"), QStringLiteral("FROM TABLE(STP"), n);
        }
        const QString upper = texto.toUpper();
        // The TABLE( opened above is closed before the first GROUP BY, which wins over ORDER BY.
        // "SELECT * FROM TABLE(STPX(1) ORDER BY 1" becomes "...STPX(1) )ORDER BY 1". A ")" already
        // right before the clause leaves the text as it is.
        if (upper.contains(QLatin1String("FROM TABLE(STP"))) {
            if (upper.contains(QLatin1String("GROUP BY"))) {
                if (!upper.contains(QLatin1String(")GROUP BY")))
                    texto.insert(upper.indexOf(QLatin1String("GROUP BY")), QLatin1Char(')'));
            } else if (upper.contains(QLatin1String("ORDER BY"))) {
                if (!upper.contains(QLatin1String(")ORDER BY")))
                    texto.insert(upper.indexOf(QLatin1String("ORDER BY")), QLatin1Char(')'));
            } else {
                // With no clause the trimmed text is closed at its end, unless it already ends in
                // "))". "FROM TABLE(STPX(1)" gains a final ")".
                texto = texto.trimmed();
                if (!texto.endsWith(QLatin1String("))")))
                    texto += QLatin1Char(')');
            }
        }
    }
    return texto;
}

QString Dialeto::consultaLarguraColuna() const
{
    // All three forms take the named values :TABELA and :COLUNA. In the Firebird form, the
    // character length is preferred over the byte length.
    if (oracle())
        return QStringLiteral("SELECT CHAR_LENGTH FROM USER_TAB_COLUMNS "
                              "WHERE TABLE_NAME = :TABELA AND COLUMN_NAME = :COLUNA");
    if (sqlServer())
        return QStringLiteral("SELECT CHARACTER_MAXIMUM_LENGTH FROM INFORMATION_SCHEMA.COLUMNS "
                              "WHERE TABLE_NAME = :TABELA AND COLUMN_NAME = :COLUNA");
    // Blob text columns (type 261) have no limit.
    return QStringLiteral(
        "SELECT CASE WHEN F.RDB$FIELD_TYPE = 261 THEN 0 "
        "ELSE COALESCE(F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_LENGTH) END "
        "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
        "WHERE RF.RDB$RELATION_NAME = :TABELA AND RF.RDB$FIELD_NAME = :COLUNA");
}

QString Dialeto::igualOuAmbosNulos(const QString& coluna, const QString& parametro) const
{
    // Elsewhere the parameter text appears twice in the expanded comparison.
    if (firebird())
        return coluna + QStringLiteral(" IS NOT DISTINCT FROM ") + parametro;
    return QStringLiteral("(%1 = %2 OR (%1 IS NULL AND %2 IS NULL))").arg(coluna, parametro);
}

QString Dialeto::semBrancos(const QString& coluna) const
{
    return sqlServer() ? QStringLiteral("LTRIM(RTRIM(%1))").arg(coluna) : QStringLiteral("TRIM(%1)").arg(coluna);
}

QString Dialeto::naoContem(const QString& coluna, QChar caractere) const
{
    const QString c = QString(caractere);
    if (oracle())
        return QStringLiteral("INSTR(%1, '%2') = 0").arg(coluna, c);
    if (sqlServer())
        return QStringLiteral("CHARINDEX('%2', %1) = 0").arg(coluna, c);
    return QStringLiteral("POSITION('%2' IN %1) = 0").arg(coluna, c);
}

QString Dialeto::nuloComo(const QString& coluna, const QString& valor) const
{
    return (oracle() ? QStringLiteral("NVL(%1, %2)") : QStringLiteral("COALESCE(%1, %2)")).arg(coluna, valor);
}

QString Dialeto::comoReal(const QString& expressao) const
{
    return oracle() ? QStringLiteral("to_binary_double(%1)").arg(expressao) : expressao;
}

QString Dialeto::decrescenteNulosNoFim(const QString& coluna) const
{
    // Oracle sorts nulls as the largest values, so a plain DESC would put them first.
    return oracle() ? coluna + QStringLiteral(" DESC NULLS LAST") : coluna + QStringLiteral(" DESC");
}

QString Dialeto::comandoUsuarioOnline() const
{
    // The same statement ConexaoRetaguarda::ConectaBD runs after opening on Oracle; other kinds
    // get empty text.
    return oracle() ? QStringLiteral("begin SET_USUARIO.set_value_in_context('ONLINE'); end;") : QString();
}

QString Dialeto::literalData(const QDate& data) const
{
    // Each kind gets a literal in a fixed day, month and year layout: Oracle parses day/month/year
    // through TO_DATE, SQL Server gets unseparated yyyyMMdd, and Firebird gets dotted dd.MM.yyyy.
    if (oracle())
        return QStringLiteral("TO_DATE('%1','DD/MM/YYYY')").arg(data.toString(QStringLiteral("dd/MM/yyyy")));
    if (sqlServer())
        return QLatin1Char('\'') + data.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('\'');
    return QLatin1Char('\'') + data.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char('\'');
}

QString Dialeto::inicioTexto(const QString& campo, int n) const
{
    const QString largura = QString::number(n);
    if (oracle())
        return QStringLiteral("SUBSTR(%1, 1, %2)").arg(campo, largura);
    if (sqlServer())
        return QStringLiteral("SUBSTRING(%1, 1, %2)").arg(campo, largura);
    return QStringLiteral("SUBSTRING(%1 FROM 1 FOR %2)").arg(campo, largura);
}

QString Dialeto::operadorConcatenacao() const { return sqlServer() ? QStringLiteral(" + ") : QStringLiteral(" || "); }

QString Dialeto::parametroPadrao(const QString& parametro, int largura) const
{
    // Firebird gets an explicit type for the parameter: (":P", 10) gives "CAST(:P AS
    // VARCHAR(10))". Other kinds get the parameter alone.
    return firebird() ? QStringLiteral("CAST(%1 AS VARCHAR(%2))").arg(parametro).arg(largura) : parametro;
}

QString consultaTesteConexao(const QString& driver)
{
    // The cheapest statement each driver accepts. Drivers not named here, such as QMYSQL and
    // QODBC, take a bare "SELECT 1".
    if (driver == QLatin1String("QIBASE"))
        return QStringLiteral("SELECT 1 FROM RDB$DATABASE");
    if (driver == QLatin1String("QOCI"))
        return QStringLiteral("SELECT 1 FROM DUAL");
    return QStringLiteral("SELECT 1");
}

QString consultaAnexoAtual(const QString& driver)
{
    return driver == QLatin1String("QIBASE") ? QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE") : QString();
}

QString comandoEncerrarAnexo(const QString& driver)
{
    // Takes the attachment id as a positional value. Deleting that monitoring row ends the
    // attachment on Firebird, and other drivers get empty text.
    return driver == QLatin1String("QIBASE") ? QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = ?")
                                             : QString();
}

}  // namespace dravo
