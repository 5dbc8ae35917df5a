#pragma once
// The store's cash-register ledger in the back office (TAB_CAIXA_MOV_TEMP, from which the
// back office builds its treasury per store, terminal and day): for each receipt, one
// movement per payment method and, on its last payment line, one for the change given;
// with them the point of sale's terminal openings (with the opening float), closings and
// cash reinforcements that were not carried yet. The terminal closings are also carried
// at the end of each cycle (fechamento.h) with the pieces below.

#include "pagamentos.h"
#include "service/core/numero_loja.h"
#include "service/util/xprocs.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QTime>
#include <QVariant>

#include <functional>
#include <optional>

namespace dravo {

class Contexto;
class Dialeto;
class QuadroPassos;
struct CupomFrente;

// One movement of TAB_CAIXA_MOV_TEMP (STATUS_ONLINE is always 'S').
struct MovimentoCaixa {
    LojaPraxal loja;       // COD_LOJA
    int caixa = 0;         // COD_CAIXA, the terminal
    QDate data;            // DTA_MOV
    QTime hora;            // HRA_MOV (null when invalid)
    int operador = 0;      // COD_OPERADOR
    int entidade = 0;      // COD_ENTIDADE
    int tipo = 0;          // COD_TIPO (TAB_TIPO_MOV)
    QString status;        // STATUS_MOV, "S" or "N"
    Moeda valor;           // VALOR_MOV, four decimals
    int cupomFiscal = 0;   // NUM_CUPOM_FISCAL
    int seq = 0;           // NUM_SEQ
    int tipoTroco = 0;     // NUM_TIPO_TROCO
};

// Writes the movement in a back-office transaction (begun when none is open; whatever is
// open is committed). Throws ErroBanco; a transaction begun here is rolled back.
void insereMovimentoCaixa(Contexto& s, const MovimentoCaixa& m);

// Whether the back office's refusal of a movement means that it is there already or that
// the day's treasury of the terminal is conferred ("inserir, tesouraria", "tesouraria já
// conferida", "existe", "CONFERID", "UK_CAIXA_MOV_TEMP", as written): such a refusal is
// not recorded.
bool recusaToleradaTesouraria(const QString& mensagem);

// A movement type of TAB_TIPO_MOV.
struct TipoMovimento {
    int codigo = 0;
    QString status;  // STATUS_TIPO
};
// The row of the code (CliTipoMov); none when the code is not registered. Throws.
std::optional<TipoMovimento> buscaTipoMov(Contexto& s, int codTipo);

// The entity of a payment key for the store, first row (QryEntidadeSangria): FIRST 1 on
// Firebird, TOP 1 on SQL Server, ROWNUM = 1 on Oracle. Binds :COD_LOJA and :DES_TECLA.
QString consultaEntidadeSangria(const Dialeto& d);
struct EntidadeTecla {
    int codigo = 0;  // COD_ENTIDADE
    int tipo = 0;    // TAB_ENTIDADE.NUM_TIPO
};
// None when the store has no entity with that key. Throws.
std::optional<EntidadeTecla> buscaEntidadeSangria(Contexto& s, LojaPraxal loja, const QString& tecla);

// The store's cash entity (QryBuscaEntidadeDinheiro): the first entity with a payment key
// and NUM_TIPO 0; none when there is none. Throws.
std::optional<int> buscaEntidadeDinheiro(Contexto& s, LojaPraxal loja);

// A terminal closing of the point of sale (fechamentos).
struct FechamentoFrente {
    LojaVexa nroloja;
    QString Pdv;
    qint64 NumAbertura = 0;
    QDate DataProc;
    QString Operador;
    QTime HoraMinSeg;
    QString nrocupom;
};
// The store's closings not carried yet (lvretaguarda <> 1), whatever their date
// (QryFechamentoTesouraria). Throws.
QList<FechamentoFrente> fechamentosPendentes(Contexto& s, LojaVexa loja);
// The movement of a closing (type 24 as found, "N", value 0) for the back-office store
// and cash entity given; NUM_SEQ is the caller's.
MovimentoCaixa movimentoFechamento(const FechamentoFrente& f, LojaPraxal loja, int entidade, int tipo, int seq);
// Whether the back office holds the closing's movement already, in the form of either
// writer (NUM_SEQ 1, or NUM_SEQ = its receipt): a closing is written once, also when its
// read mark failed after it was written. Throws.
bool fechamentoGravado(Contexto& s, const MovimentoCaixa& m);
// Marks the closing read at the point of sale (UpdateLVFechamento) in a point-of-sale
// transaction. Throws; a transaction begun here is rolled back.
void UpdateLVFechamento(Contexto& s, const FechamentoFrente& f);

// What the treasury hands on to pieces built elsewhere: the withdrawals and the vouchers
// of the point of sale, carried after the openings and closings and after the
// reinforcements of each payment row. Not built yet: the defaults do nothing, so no
// withdrawal or voucher reaches the back office from here.
// What the treasury calls per payment row besides its own movements; the service's are
// the withdrawals and vouchers of service/finance/retiradas.* (a test may install none:
// the defaults carry nothing).
class ExtensoesTesouraria {
public:
    virtual ~ExtensoesTesouraria() = default;
    // Withdrawals (sangrias).
    virtual void PR_ProcessaSangria(Contexto& /*s*/) {}
    // Vouchers issued instead of change.
    virtual void PR_ProcessaContaVale(Contexto& /*s*/) {}
};

class Tesouraria {
public:
    Tesouraria(Contexto& s, EstadoPagamentos& estado, ExtensoesTesouraria* extensoes = nullptr);

    // The treasury of the receipt (its payment rows grouped by method) and the store's
    // pending openings, closings and reinforcements. `financeiro` is the receipt's finance
    // set (its last line is named in some failure entries). False when a movement of the
    // receipt could not be written (recorded): the receipt is read again, and what was
    // written already is refused as there and skipped. A failure of an opening, closing
    // or reinforcement is recorded and leaves that row for the next receipt.
    bool ProcessaTesouraria(const CupomFrente& cupom, const QList<QSqlRecord>& financeiro);

    // Forgets the look-ups kept between receipts (movement types, payment keys, entities,
    // the change-voucher flags): at switch-on and before every cycle.
    void esquecer();

    // Payment key of the row being carried ("01"), read by the withdrawals.
    QString CodFinalizadoraSangria;

private:
    struct Linha;
    struct Valores;
    void traco(const QString& texto);
    QString referenciaFinalizadora(int codigo);
    std::optional<EntidadeTecla> entidade(LojaPraxal loja, const QString& tecla);
    std::optional<TipoMovimento> tipoMov(int codigo);
    std::optional<int> entidadeDinheiro(LojaPraxal loja);
    bool contravaleDoMeio(int codigo);
    bool temContravale(const CupomFrente& cupom);
    std::optional<Valores> cupomCancelado(const Linha& l);
    // The payment movement and the change of one row; false when one was refused (recorded).
    bool movimentosDaLinha(const CupomFrente& cupom, const Linha& l, qsizetype quantidade);
    bool gravar(const MovimentoCaixa& m, const char* titulo, const QString& textoValor, const QDate& data, int pdv,
                int cupom, bool tracoInsercao);
    // The store's openings, closings and reinforcements not carried yet, each on its own:
    // its movement (type codTipo as found; the cash entity, else entidadeSemDinheiro),
    // then its read mark.
    bool lerEventos(const char* tituloFalha, const std::function<void()>& ler);
    MovimentoCaixa movimentoEvento(int nroloja, const QString& pdv, const QDate& data, const QTime& hora,
                                   const QString& operador, const QString& nrocupom) const;
    void carregaEvento(MovimentoCaixa m, int codTipo, int entidadeSemDinheiro, const char* tituloInsercao,
                       const char* tituloMarca, const std::function<void()>& marcar);
    void aberturas();
    void fechamentos();
    void reforcos();
    // Which of the store's day events wait at the point of sale, asked in one statement.
    struct EventosPendentes {
        bool aberturas = true, fechamentos = true, retiradas = true, reforcos = true, contraVales = true;
    };
    EventosPendentes eventosPendentes();

    Contexto& m_s;
    EstadoPagamentos& m_estado;
    ExtensoesTesouraria m_semExtensoes;
    ExtensoesTesouraria& m_ext;
    QString m_passo;        // step text of the row ("n - Insere Na Tab_caixa_mov_temp")
    QString m_valorLinha;   // amount of the receipt's last finance line, formatted
    QHash<int, std::optional<QString>> m_referencias;
    QHash<QString, std::optional<EntidadeTecla>> m_entidades;
    QHash<int, std::optional<TipoMovimento>> m_tipos;
    QHash<int, std::optional<int>> m_dinheiro;
    QHash<int, bool> m_contravales;
};

// Registers the treasury in the receipt's treasury step, with the withdrawals and
// vouchers given (the three-argument form, instalacao.h, uses the defaults above).
void instalarTesouraria(QuadroPassos& quadro, Contexto& s, EstadoPagamentos& estado, ExtensoesTesouraria& extensoes);

}  // namespace dravo
