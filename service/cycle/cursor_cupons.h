#pragma once
// The receipt cursor: the unread, finished receipts of the point of sale (at most 100,
// oldest first), copied into memory so that a reconnection cannot take them away, and
// the detail sets of the receipt under it, loaded each time the cursor enters one. The
// items, unread payment lines and customer document of the next receipts are read
// together when the cursor enters the first of them (a statement each instead of one
// per receipt), and handed out receipt by receipt; a receipt they could not be read for
// reads its own when it is entered, as every receipt did before.

#include "service/core/cupom_frente.h"

#include <QHash>
#include <QList>
#include <QSqlRecord>
#include <QString>

#include <functional>
#include <optional>

namespace dravo {

class Conexao;
class Contexto;

// The cursor statement for the point of sale's version and the store's NFC-e terminals.
struct FormaCursor {
    bool versaoComNfce = true;  // point-of-sale version 5000 or later (the nfce table exists)
    bool lojaComNfce = false;   // the store has NFC-e terminals (keyed documents only)
    LojaVexa codLojaVexa;
    QString campo77;            // CNPJ of the store in the configuration
};
// Text of the cursor statement; the store is bound as :NROLOJA when one is selected.
QString montarConsultaCursor(const FormaCursor& forma);
// Whether the statement reads one store only (else every store but 100).
bool cursorDeUmaLoja(const FormaCursor& forma);

class CursorCupons {
public:
    explicit CursorCupons(Contexto& contexto);

    // SetSQL: builds the cursor statement from the point-of-sale version and the number of
    // NFC-e terminals the back office lists for the store (answered by whoever knows them).
    void SetSQL(const std::function<int()>& terminaisNfce);
    const QString& consulta() const { return m_consulta; }

    // Reads the cursor (throws ErroBanco). Does not enter the first receipt.
    void abrir();
    void fechar();
    int quantidade() const { return int(m_linhas.size()); }
    int posicao() const { return m_posicao; }  // 0-based; quantidade() past the end
    bool fim() const { return m_posicao >= quantidade(); }

    // Moves to the first / the next receipt. Leaving a receipt after a reconnection
    // undoes it (the leave hook runs on every move, the last one past the end too);
    // entering one loads its detail sets. Answers whether a receipt is under the cursor.
    bool primeiro();
    bool proximo();
    const CupomFrente& atual() const { return m_linhas.at(m_posicao); }
    const DetalhesCupom& detalhes() const { return m_detalhes; }
    // False when the detail sets of the receipt could not be loaded: it must stay unread.
    bool detalhesCarregados() const { return m_detalhesOk; }

    // Undo of a receipt left after a reconnection: first its read markers at the point of
    // sale, then, only when they were reset, its back-office rows; so a receipt is always
    // either carried or readable. Both default to doing nothing.
    std::function<bool(const CupomFrente&)> cancelamentoVendaCOO;
    std::function<bool(const CupomFrente&)> atualizaLVfrenteCOO;
    // Kind of payment of the receipt's first finance line (1: card with brand and network).
    std::function<int(const CupomFrente&)> TipoFinCupom;

    // How many receipts' rows are read together.
    static constexpr int kCuponsPorLeitura = 25;

private:
    struct LidoJunto {
        bool itensLidos = false;  // read only while online
        QList<QSqlRecord> itens;
        QList<QSqlRecord> finalizadoras;
        QString cpfCnpjCliente;
    };
    void antesDeMover();
    void aoEntrar();
    // Reads the rows of the receipts from the current one on (kCuponsPorLeitura of them)
    // into m_juntos; a failure leaves them to be read receipt by receipt.
    void lerProximosJuntos();
    QHash<QString, LidoJunto> m_juntos;  // by chaveJunto
    int m_lidosAte = 0;                  // position up to which a reading together was tried
    Contexto& m_ctx;
    QString m_consulta;
    bool m_umaLoja = true;
    QList<CupomFrente> m_linhas;
    int m_posicao = 0;
    bool m_aberto = false;
    DetalhesCupom m_detalhes;
    bool m_detalhesOk = false;
};

}  // namespace dravo
