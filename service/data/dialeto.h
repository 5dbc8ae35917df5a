#pragma once
// Statement texts that differ with the back-office database kind BD:
// 0 and 1 Firebird/InterBase, 2 SQL Server, 3 Oracle. Everything here is text in,
// text out, so the SQL Server and Oracle forms are checked without such a server.

#include <QDate>
#include <QString>
#include <QVariant>
#include <QStringList>

namespace dravo {

enum TipoBanco : int { BdFirebird = 0, BdInterbase = 1, BdSqlServer = 2, BdOracle = 3 };

// How a routine call is written, where a kind has a form of its own for it.
struct OpcoesChamada {
    bool datasMesDiaAno = false;  // the routine reads its date texts month first
                                  // (SQL Server: "SET DATEFORMAT mdy" before the call)
    bool execDireto = false;      // written in the kind's own EXEC form where it has one
                                  // (SQL Server), not left to the rewrite of AcertProc
    bool blocoEmLinhas = false;   // an anonymous block on lines where the kind calls
                                  // routines in blocks (Oracle: BEGIN / NOME(...); / END;)
};

class Dialeto {
public:
    explicit Dialeto(int bd = BdFirebird) : m_bd(bd) {}
    int bd() const { return m_bd; }
    bool oracle() const { return m_bd == BdOracle; }
    bool firebird() const { return m_bd == BdFirebird || m_bd == BdInterbase; }
    bool sqlServer() const { return m_bd == BdSqlServer; }

    // A condition with a date literal: " DTA_MOV >= '03/15/2024'", on Oracle
    // " DTA_MOV >= TO_DATE('03/15/2024','MM/DD/RRRR')"; empty for an unknown kind.
    QString DateToSQL(const QString& condicao, const QDate& valor) const;

    // The first row of a query: "SELECT FIRST 1 …" (Firebird), "SELECT TOP 1 …"
    // (SQL Server), "… ROWNUM = 1" around the ordered query (Oracle).
    // fromWhere starts with "FROM"; ordem is the ORDER BY list or empty.
    QString primeiraLinha(const QString& colunas, const QString& fromWhere,
                          const QString& ordem = {}) const;

    // "EXECUTE PROCEDURE NOME(:A, :B)" rewritten for this kind.
    QString chamadaProcedimento(const QString& nome, const QStringList& parametros) const;
    // "SELECT * FROM NOME(:A, :B) [resto]" rewritten for this kind (Oracle: table function).
    QString selecaoProcedimento(const QString& nome, const QStringList& parametros,
                                const QString& resto = {}) const;
    // "SELECT colunas" (lines) "FROM NOME(:A, :B) " of a selectable routine; Oracle reads
    // it as the table function of the owner's schema, "FROM TABLE(ESQUEMA.NOME(:A, :B))",
    // written out here and not through AcertProc.
    QString selecaoRotinaDoEsquema(const QStringList& colunas, const QString& esquema, const QString& nome,
                                   const QStringList& parametros) const;

    using OpcoesChamada = dravo::OpcoesChamada;
    // The lines of a routine call, to be joined and rewritten by AcertProc: by default
    // "EXECUTE PROCEDURE NOME(:A, :B)", with the forms the options ask for this kind.
    QStringList linhasChamada(const QString& nome, const QStringList& parametros, OpcoesChamada opcoes = {}) const;
    // Whether those options make the call an anonymous block on this kind.
    bool chamadaEmBloco(OpcoesChamada opcoes) const { return opcoes.blocoEmLinhas && oracle(); }

    // The textual rewrite of a statement made of lines (joined with CR LF first).
    QString AcertProc(const QStringList& linhas) const;
    QString AcertProc(const QString& texto) const { return AcertProc(QStringList{texto}); }

    // A condition true when the column equals the parameter or both are null
    // (Firebird: IS NOT DISTINCT FROM; elsewhere spelled out, the parameter named twice).
    QString igualOuAmbosNulos(const QString& coluna, const QString& parametro) const;

    // A text column without its surrounding blanks: TRIM(c); LTRIM(RTRIM(c)) on SQL Server.
    QString semBrancos(const QString& coluna) const;
    // The condition "the text does not contain this character" as a position test (never
    // LIKE, where "_" is a wildcard): POSITION / CHARINDEX / INSTR.
    QString naoContem(const QString& coluna, QChar caractere) const;
    // A nullable column read as valor when null: COALESCE, NVL on Oracle.
    QString nuloComo(const QString& coluna, const QString& valor) const;
    // An exact numeric taken as a binary double for arithmetic (Oracle only; the
    // expression itself elsewhere).
    QString comoReal(const QString& expressao) const;
    // A descending order that puts nulls last on every kind (Oracle puts them first).
    QString decrescenteNulosNoFim(const QString& coluna) const;
    // The statement that marks the session as the service's work before a receipt's
    // writes (Oracle: SET_USUARIO context 'ONLINE'); empty on the other kinds.
    QString comandoUsuarioOnline() const;
    // A date literal that does not depend on the session's settings:
    // '15.03.2024' (Firebird), '20240315' (SQL Server), TO_DATE('15/03/2024','DD/MM/YYYY').
    QString literalData(const QDate& data) const;
    // The first n characters of a text: SUBSTRING(c FROM 1 FOR n) / SUBSTRING(c, 1, n) /
    // SUBSTR(c, 1, n).
    QString inicioTexto(const QString& campo, int n) const;
    // The text concatenation operator, with its spaces (" || ", " + " on SQL Server).
    QString operadorConcatenacao() const;
    // Whether LIKE also reads "[" as the start of a character class (SQL Server): such a
    // character of a literal pattern must be escaped.
    bool likeComClasses() const { return sqlServer(); }
    // A bound LIKE pattern as the statement takes it: Firebird sizes a bare parameter
    // after the column (a longer text would fail), so it is cast to a wide text there.
    QString parametroPadrao(const QString& parametro, int largura) const;

    // Whether a tax record of type 6 counts as not taxed ("N"): true except on Oracle,
    // where type 6 falls with the taxed records.
    bool tipo6NaoTributado() const { return !oracle(); }

    // A fixed-width text column equal to a bound text: "c = :p" where the kind pads the
    // shorter side (Firebird, SQL Server); "TRIM(c) = :p" on Oracle, which compares a
    // bound text unpadded.
    QString igualTextoFixo(const QString& coluna, const QString& parametro) const;
    // A point-of-sale number text ("18.00"; "18,00" taken too) bound against a numeric
    // column: as the text itself where the kind converts it, as a number on Oracle. Never
    // read with the machine's locale.
    QVariant parametroNumeroTexto(const QString& texto) const;
    // Whether the rate read for a point-of-sale tax code takes off the base reduction of
    // type 2: true except on Oracle, whose statement reads the rate as stored.
    bool aliquotaPdvComReducao() const { return !oracle(); }

    // Query answering the declared character length of a column (bind :TABELA, :COLUNA;
    // one row, one column: the length, 0 or negative when unlimited).
    QString consultaLarguraColuna() const;

private:
    int m_bd;
};

// The trivial statement that proves a connection answers, by Qt driver name
// ("QIBASE": SELECT 1 FROM RDB$DATABASE, "QOCI": … FROM DUAL, others: SELECT 1).
QString consultaTesteConexao(const QString& driver);
// Firebird only (empty elsewhere): the current attachment's id, and the statement that
// ends another attachment of the same user by its id (one positional value).
QString consultaAnexoAtual(const QString& driver);
QString comandoEncerrarAnexo(const QString& driver);

}  // namespace dravo
