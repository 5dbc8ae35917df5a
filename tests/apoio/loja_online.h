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
    std::function<std::unique_ptr<DocumentosCiclo>(Contexto&)> documentos;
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

    // Back office.
    int itens(int cupom);
    double estoque(const QString& ean);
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
