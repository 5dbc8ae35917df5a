#pragma once
// The items of a carried receipt: one TAB_PRODUTO_PDV row per item that was not voided
// on the terminal, each committed by itself. Inserting the row moves the stock out in the
// back office; the receipt is reset first (its earlier rows and their stock undone), so a
// receipt read again does not double its items. The back office refuses an item it
// cannot book with a text carrying a fixed marker, recognised here.

#include "service/core/cupom_frente.h"
#include "service/core/pedidos.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSqlRecord>
#include <QString>

#include <functional>
#include <memory>

namespace dravo {

class Contexto;
class Tributacoes;
class Cancelamentos;

// Pure rules of an item row.
// Product code: codinterno for an in-store code (13 characters beginning with "2"),
// else codeanretag; trimmed and left-filled with "0" to 13 (never cut).
QString codigoProdutoItem(const QString& codeanretag, const QString& codinterno);
// 0 below receipt 900000; from it, 0 for the fixed (CNPJ, terminal) pairs and NFC-e
// terminals, else 3.
int tipoInd311(int cupom, const QString& cgc, int pdv, bool pdvNfce);
bool excecaoTipoInd311(const QString& cgc, int pdv);
// Seller: codvendedor when not 0; else characters 18-22 of a 22-character bar code when
// they are digits; else 0.
int vendedorItem(int codvendedor, const QString& barras);
// "14:35:10" gives "1435".
QString desHoraItem(const QString& horaminseg);
// July 2024 gives "072024".
QString dtaMensalItem(const QDate& data);
// ValLiquido / quantity rounded to 2 decimals (half away from zero); 0 for quantity 0.
double precoVendaItem(double valLiquido, double quantidade);
// valorunitario when above 0, else valororiginal / quantity; 0 for quantity 0.
double vendaPdvItem(double valorunitario, double valororiginal, double quantidade);
// The order's classification when its lot was found; else 39 for the store with that
// rule, 0 for every other.
int classifVendaItem(const PedidoCupom& pedido, const QString& cgc);

// What a point-of-sale tax code gives an item (the base is the item's own value).
struct TributosItem {
    double ValICMS = 0;
    QString DesSitTrib;
    bool tributado = false;  // situation "T": the base is the item's net value
    int codTributacao = 0;   // the back-office tax record chosen, 0 without one
};

class ItensCupom {
public:
    // verificaNfce(pdv, loja): NFC-e terminals as the document piece answers it.
    ItensCupom(Contexto& s, Tributacoes& tributacoes, Cancelamentos& cancelamentos,
               std::function<int(int pdv, LojaPraxal loja)> verificaNfce);
    ~ItensCupom();

    // The insert statement (SQLInsProdPDV), built at switch-on.
    void SetSQL();

    // Writes the items of the receipt (itens: CliItensVexa) under back-office store
    // pCodLoja. True when every item row was walked; false when the terminal is not a
    // sales terminal (nothing written) or an error ended the walk (recorded). A lock
    // conflict or a restart that keeps failing after kTentativas attempts is recorded as
    // any other error and then raises ErroRegistrado: the receipt must stay unread (its
    // next reading resets what was written).
    bool ProcessaItens(const CupomFrente& c, const QList<QSqlRecord>& itens, LojaPraxal pCodLoja);

    // Attempts of one item on a lock conflict, and restarts of a receipt, before the
    // error is handled as any other.
    static constexpr int kTentativas = 3;

    // The tax answers are kept per point-of-sale code from one binding check to the
    // next (the check runs before every cycle and any change of the tables shows there).
    void esquecerTributacoes();

private:
    TributosItem tributosDe(const QString& tributaca);
    Contexto& m_s;
    Tributacoes& m_trib;
    Cancelamentos& m_canc;
    std::function<int(int, LojaPraxal)> m_verificaNfce;
    QHash<QString, TributosItem> m_tributos;
};

}  // namespace dravo
