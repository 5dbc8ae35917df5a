#pragma once
// Account receipts: payments of back-office titles taken at the till. The point of sale
// records each payment (receb_diversos, codreceb 4) against its own copy of the title
// (titulos); here the customer's open title in TAB_FLUXO is settled with the payment date,
// interest and a new settlement batch (bordero) number, and, for a partial payment, a
// new open title is created for the remainder. The pending payments of the store are
// not tied to the receipt being carried: each call carries all of them.
//
// Each payment is carried by itself: its back-office writes (the bordero counter, the
// settlement, the remainder) in one transaction, then its read mark at the point of
// sale. A payment already settled in the back office (its read mark was lost: an outage
// between the two, or the receipt it came with was undone and read again) is only marked
// read. A payment that cannot be carried for a reason of its own data (a document that
// is no receipt number) is recorded and marked read; one that meets a database failure
// is recorded once and read again by the next call; neither stops the others.

#include "service/core/numero_loja.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QVariant>

#include <optional>

namespace dravo {

class Contexto;
class Dialeto;
class QuadroPassos;
struct EstadoPagamentos;

// The title search and, for a partial payment, the partial settlement of
// MontaQueryBuscaTitulo: pParcial 1 asks for the settlement too; pTipo 0 searches by value
// and document (VAL_PARCELA, NUM_DOCTO), 1 by receipt number (NUM_CUPOM_FISCAL). The
// search takes the open title with the highest instalment of the customer and emission
// date (the first row in that order on every database kind); the settlement touches the
// row found only (NUM_REGISTRO), the other conditions kept as guards.
struct ConsultasTitulo {
    QString busca;            // QryBuscaTitulo
    QString quitacaoParcial;  // QryQuitarTitulos of a partial payment (empty when pParcial is 0)
};
ConsultasTitulo textosBuscaTitulo(int pParcial, int pTipo, const Dialeto& d);

// The full settlement (QryQuitarTitulos of step 2), of the row found.
QString textoQuitacaoTotal();

class Recebimentos {
public:
    Recebimentos(Contexto& s, EstadoPagamentos& estado);

    // Carries over every pending account payment of the store. Never raises; each
    // failure is recorded.
    void ProcessaRecebimento();

    // 0 while a title is searched by value and document, 1 once searched by receipt
    // number, 2 after a remainder title was created for a title found that way.
    int vTipoRecebimento = 0;

private:
    struct Pagamento;
    struct Titulo;
    enum class Desfecho { Quitado, JaQuitado, NaoEncontrado, SemQuitacao, DadoInvalido };

    ConsultasTitulo MontaQueryBuscaTitulo(int pParcial, int pTipo);
    void traco(const QString& texto);
    void carregar(const Pagamento& p);
    Desfecho quitar(const Pagamento& p);
    std::optional<Titulo> buscaTitulo(const QString& sql, const QList<std::pair<QString, QVariant>>& chave);
    bool jaQuitado(const Pagamento& p, double valorQuitado, const std::optional<int>& numeroCupom);
    int proximoBordero();
    void UpdateLVRecebimento(const Pagamento& p);
    // A failure of the payment: recorded (once while it repeats alike), the payment left
    // for the next call.
    void falha(const Pagamento& p, const std::exception& e);
    void aviso(const Pagamento& p, const QString& titulo, const QString& texto, const QString& mensagem, int tipo);

    Contexto& m_s;
    EstadoPagamentos& m_estado;
    int m_codCliente = 0;              // CODCLI_PRAXAL of the payment being carried
    QHash<QString, QString> m_falhas;  // payment -> text of the failure recorded for it
};

// Registers the account receipts in the receipt's Recebimento step.
void instalarRecebimentos(QuadroPassos& quadro, Contexto& s, EstadoPagamentos& estado);

}  // namespace dravo
