#pragma once
// The point-of-sale statements of the viewer. The screens need the same ten statements
// whatever database the point of sale keeps (0 the MySQL/MariaDB point of sale the
// service reads, 1 a Firebird point of sale, 2 and 3 one further schema on SQL Server or
// Oracle), with the same parameters and result columns. FN_MontaQuerysFrente writes
// their texts once at start-up for the kind of the configuration; abrirConsulta runs
// one of them with its values bound, on the connection it belongs to (the screens call
// it on the viewer's worker thread, which owns the connections).

#include <QDate>
#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QVariantMap>

#include <array>
#include <optional>

namespace dravo {
class Conexao;
}

namespace dravo::quadrivo {

// The ten statements, by the names the screens know them by.
enum class ConsultaFrente {
    qrLojas,
    qrPdvVendas,
    qrTotalItens,
    qrTotalFinanceiro,
    qrTotalMapa,
    qrTotItensCoo,
    qrTotFinancCoo,
    qrTotTribFrente,
    qrTotSemTrib,
    qrCupomItemNegativo,
};
inline constexpr int kNumConsultasFrente = 10;
inline constexpr std::array<ConsultaFrente, kNumConsultasFrente> kConsultasFrente = {
    ConsultaFrente::qrLojas,           ConsultaFrente::qrPdvVendas,     ConsultaFrente::qrTotalItens,
    ConsultaFrente::qrTotalFinanceiro, ConsultaFrente::qrTotalMapa,     ConsultaFrente::qrTotItensCoo,
    ConsultaFrente::qrTotFinancCoo,    ConsultaFrente::qrTotTribFrente, ConsultaFrente::qrTotSemTrib,
    ConsultaFrente::qrCupomItemNegativo,
};

// "qrLojas", "qrPdvVendas", ...
QString nomeConsulta(ConsultaFrente c);

// The parameters a statement takes ("PDATA", "PLOJA", ...), whatever the kind. The store
// list of qrPdvVendas is not among them: it is written into the text as one generated
// placeholder per store (see textoComLojas).
QList<QString> parametrosConsulta(ConsultaFrente c);

// Which point-of-sale connection runs a statement: the movement database
// (ConexaoFrente) or the control database (ConexaoFrente2).
enum class BancoFrente { Movimento, Controle };

// The texts of the ten statements for one kind of point of sale.
struct QuerysFrente {
    int bd = -1;                                       // the kind they were written for
    std::array<QString, kNumConsultasFrente> textos;   // in the order of kConsultasFrente
    BancoFrente bancoLojas = BancoFrente::Movimento;   // kind 0 reads its stores on the control database
    QString erro;  // empty, or "Erro ao Montar Querys Banco Frente : " and the reason

    const QString& texto(ConsultaFrente c) const { return textos[static_cast<size_t>(c)]; }
    BancoFrente banco(ConsultaFrente c) const
    {
        return c == ConsultaFrente::qrLojas ? bancoLojas : BancoFrente::Movimento;
    }
    // Whether the kind has statements (0 to 3, written without failure).
    bool montadas() const;
};

// Writes the ten texts for the point-of-sale kind pBD (0 to 3); any other kind gets
// empty texts. A failure leaves every text empty and says why in erro.
QuerysFrente FN_MontaQuerysFrente(int pBD);

// The mark in the text of qrPdvVendas where the list of stores goes ("in (&PLOJA)").
inline constexpr const char* kMacroLojas = "&PLOJA";

// The text of qrPdvVendas with the mark replaced by one placeholder per store
// (":PLOJA_1 , :PLOJA_2 , ..."); the stores themselves are bound as integers. Throws
// ErroDravo when the list is empty (there is nothing to look for).
QString textoComLojas(const QString& texto, qsizetype quantidade);

// The store numbers of a list written as text ("1 , 7 , 12", as the screens keep it):
// each part must be a whole number (blanks around it are allowed); otherwise, or when
// there is no part at all, nothing.
std::optional<QList<int>> lojasDoTexto(const QString& texto);

// The values of a run. Each statement binds only its own parameters.
struct ParametrosFrente {
    QDate data;          // PDATA
    QDate dataInicial;   // PDATAINI
    QDate dataFinal;     // PDATAFIM
    int loja = 0;        // PLOJA: the point-of-sale store number
    int pdv = 0;         // PPDV: the terminal
    QList<int> lojas;    // the stores of qrPdvVendas
};

// Runs statement c of querys on conexao (the connection querys.banco(c) names) with its
// values bound and answers the open query, positioned before the first row. Throws
// ErroDravo when the kind has no text for c or the store list of qrPdvVendas is empty,
// ErroBanco with the driver's text when the database refuses it.
QSqlQuery abrirConsulta(Conexao& conexao, const QuerysFrente& querys, ConsultaFrente c,
                        const ParametrosFrente& parametros);

// The same with both point-of-sale connections at hand: runs c on the one it belongs to.
QSqlQuery abrirConsulta(Conexao& frente, Conexao& controle, const QuerysFrente& querys, ConsultaFrente c,
                        const ParametrosFrente& parametros);

// Every row of an open query, each as column name (upper-cased: the kinds answer in
// different cases) to value. A row the server cannot give throws ErroBanco.
QList<QVariantMap> lerLinhas(QSqlQuery& consulta);

}  // namespace dravo::quadrivo
