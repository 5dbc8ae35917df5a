#pragma once
// A started store that is online, driven through the main-timer tick as the running
// service is: one terminal, three tax situations bound on both sides, the day opened,
// and helpers that write point-of-sale rows and read what the back office holds.

#include "ambiente.h"
#include "porta_gravadora.h"

#include "service/cycle/extensoes_ciclo.h"

#include <functional>
#include "service/core/depuracao.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTime>

#include <memory>

namespace dravo::teste {

inline const QString kEanA = QStringLiteral("7891000000011");  // taxed 18 %
inline const QString kEanB = QStringLiteral("7891000000028");  // exempt
inline const QString kEanC = QStringLiteral("7891000000035");  // substitution

struct OpcoesLojaOnline {
    int nrolojaFrente = 1;     // the store's number at the point of sale
    int versaoFrente = 0;      // pf_loja.versao; 0 leaves the schema's own
    // VIZIR field 77, the store's CNPJ; empty names no store (the point of sale's first
    // is this service's, and the receipt cursor reads every store).
    QString cnpjVizir = kCnpjLoja;
    bool pdvNfce = false;      // the terminal issues NFC-e in the back office
    // The cycle's pieces (default: the service's own) and the documents it meets
    // (default: the real ones), for a test that records or answers differently.
    InstalacaoCiclo instalar = instalarPecasDoServico;
    // Data written after the fixture's and before the service starts (reference data the
    // service reads at start).
    std::function<void(AmbienteLoja&)> antesDaPartida;
    std::function<std::unique_ptr<DocumentosCiclo>(Contexto&)> documentos;
    // The service's clock (default: the system's); `hoje` follows it.
    std::function<QDateTime()> agora;
    // Only the store's data: no service object is made (another process will carry it).
    bool semServico = false;
};

struct LojaOnline {
    AmbienteLoja amb;
    PortaGravadora porta;
    Depuracao dep;
    std::unique_ptr<Servico> s;
    std::unique_ptr<ExtensoesCiclo> ext;
    QDate hoje = QDate::currentDate();
    OpcoesLojaOnline opcoes;

    explicit LojaOnline(const OpcoesLojaOnline& o = {});
    ~LojaOnline();

    // Point of sale (terminal "001" of the store's number, today).
    void cupom(const QString& numero, int tipo = 1, int cupcancel = 0);
    void item(const QString& numero, int seq, const QString& ean, double qtd, double valor, const char* trib);
    void nfce(const QString& numero, int numeroNfe, const QVariant& chave, int status,
              const QDateTime& emissao = {});
    int lido(const QString& numero);
    int nfceLido(const QString& numero);
    // Payment rows of a receipt: a payment line (amount, its own change in cents) and, by
    // the line's sequence, its cheque, card transaction and agreement rows; the origin of
    // a payment exchange; a payment method of the control database.
    void fpagtoCupom(const QString& numero, int sequencia, int codfpagto, double valor, int trocoCentavos = 0);
    void cheques(const QString& numero, int sequencia, const QString& nrocheque, const QString& cpfCgc = {},
                 const QDate& datadep = {}, const QVariant& banco = {}, const QString& cmc7 = {},
                 const QString& supervisor = {});
    void regtef(const QString& numero, int sequencia, int parcelas, const QString& nrocartao = {},
                const QString& nsutrans = {}, const QString& codbandeira = {}, const QString& rede = {});
    void convenio(const QString& numero, int sequencia, int codconvenio, const QString& cpfcliente, int numparcelas = 0,
                  double valorparcela = 0);
    void itemtroca(const QString& numero, const QString& cupomOrigem, const QString& pdvOrigem = QStringLiteral("001"),
                   const QDate& dataOrigem = {});
    void meiospagto(int codigo, const QVariant& referencia, bool contravale = false);
    // The receipt's total, change, operator and end time.
    void totalCupom(const QString& numero, double total, double troco = 0, const QString& operador = QStringLiteral("5"),
                    const QTime& fim = QTime(10, 30, 15));
    // Cash events of a terminal (operator "5"): an opening with its float, a closing, and a
    // reinforcement with its receipt row (time 09:15:20).
    void abertura(qint64 numAbertura, double dinInicial, const QString& nrocupom, const QString& pdv = QStringLiteral("001"));
    void fechamento(qint64 numAbertura, const QString& nrocupom, const QString& pdv = QStringLiteral("001"));
    void suprimento(const QString& nrocupom, int item, double valor);
    // Read mark of the aberturas / fechamentos / cupom_suprimentos row of that receipt
    // number (the lowest when several).
    int eventoLido(const QString& tabela, const QString& nrocupom);

    // Back office.
    int itens(int cupom);
    double estoque(const QString& ean);
    // A payment entity of the store (TAB_ENTIDADE with its TAB_ENTIDADE_LOJA key).
    void entidadeLoja(int codEntidade, int numTipo, const QString& tecla, const QString& parcelaAdm = QStringLiteral("N"));
    // Makes the next `vezes` inserts into `tabela` fail with the stand-ins' plain error.
    void falha(const QString& tabela, int vezes = 1, const QString& tipo = QStringLiteral("ERRO"));
    // Attachments to the back-office file besides the test's own connection.
    int anexosDoProcesso();
    int ocorrenciasGravadas(const QString& titulo);

    QStringList tracos;  // every trace point since the start, in order
    QStringList titulos() const;
    QString listaTitulos() const { return titulos().join(QStringLiteral(" / ")); }
};

// A 43-digit access key with its modulo-11 check digit appended.
QString comDigitoChave(const QString& chave43);
// A 44-digit NFC-e access key of the test store (series 1) with its check digit.
QString chaveNfceTeste(int numero);

}  // namespace dravo::teste
