#pragma once
// Electronic fiscal documents (SAT CF-e and NFC-e) and the receipt sequence table.
//
// TAB_SEQ_CUPOM holds one row per receipt carried over and document number: it is what
// keeps a receipt from being carried twice, and it carries the document's number, access
// key, device serial (or NFC-e series) and PIS/COFINS amounts. TAB_CUPOM_CANCELADO lists
// cancelled documents and voided numbers. Here also: the questions about the store's
// fiscal devices (NFC-e terminals, SAT devices, the serial inside an access key).
//
// Point-of-sale conditions of a receipt use the receipt's own point-of-sale store
// (CupomFrente::nroloja); terminals and receipt numbers go to the point of sale
// zero-filled to 3 and 6 characters. The nfce table is read only where the point of
// sale keeps it (version 5000 or later).

#include "service/core/chave_cupom.h"
#include "service/core/cupom_frente.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace dravo {

class Contexto;

// What the document routines need from pieces of the service built elsewhere. Each
// default below stands in until its piece is there, and says what it assumes.
class ApoioDocumentos {
public:
    virtual ~ApoioDocumentos() = default;
    // Stage of the receipt being carried over (the cycle's Processo, the text of an error
    // recorded for the receipt). Without a cycle, nobody keeps it.
    virtual void definirProcesso(const QString& /*texto*/) {}
};
ApoioDocumentos& apoioDocumentosPadrao();

// Sends the stages to whoever carries the receipt (the cycle's Processo).
class ApoioEtapa : public ApoioDocumentos {
public:
    void definirProcesso(const QString& texto) override
    {
        if (etapa)
            etapa(texto);
    }
    std::function<void(const QString&)> etapa;
};

// Number of NFC-e terminals (TAB_PDV.FLG_NFCE 'S', null taken as 'N') of the store
// pCOD_LOJA; only terminal pPDV counts when it is above 0. 0 on error (recorded).
int VerificaNFCE(Contexto& s, int pPDV, LojaPraxal pCOD_LOJA);

// True when the terminal has no SAT: the first TAB_PDV row (of the store when pCOD_LOJA
// is above 0, of the terminal when pCOD_PDV is above 0, else every row with a SAT)
// ordered by COD_SAT descending has none, or there is no row. With both 0 it answers
// whether no terminal at all has a SAT. True on error (recorded).
bool VerificaSAT(Contexto& s, int pCOD_PDV, LojaPraxal pCOD_LOJA);

// Length of the serial inside an access key: 3 (NFC-e series) for a store with NFC-e
// terminals (VerificaNFCE(0, CodLojaVexa)), else 9 (SAT serial). 9 on error.
int FN_SAT_NFCE_NumSerie(Contexto& s);

// The serial inside an access key: pTamanho characters from position 23; empty for a
// key shorter than 23 characters.
QString serieChaveAcesso(const QString& pChave, int pTamanho);

// SAT serial of a terminal (TAB_SAT.num_serie_sat); empty when it has none or on error.
QString RetornaNumFabSat(Contexto& s, int pPdv, LojaPraxal pLoja);

// Serial written with a document: the one inside its key (tamanho characters from
// position 23), else the device serial the point of sale gave (numFabSat), else the SAT
// registered for the terminal (RetornaNumFabSat).
QString serieDocumento(Contexto& s, const QString& chave, int tamanho, const QString& numFabSat, int pdv, LojaPraxal loja);

// Whether the receipt already has a sequence row (store by the e-commerce rule, date,
// terminal, receipt number). nullopt when that cannot be told (error recorded): the
// receipt must then stay unread, neither carried over nor marked read.
std::optional<bool> existeTabSeqCupom(Contexto& s, const CupomFrente& cupom,
                                      ApoioDocumentos& apoio = apoioDocumentosPadrao());

// Sequence rows of the receipt (store pCodLoja, date, terminal, receipt number) with
// NUM_CFE = the receipt's NUMERO_NFE (QryVerificaCfeExiste). Throws ErroDravo on a
// database error or a document number that is not a number: the caller records it and
// leaves the receipt unread.
int verificaCfeExiste(Contexto& s, const CupomFrente& cupom, LojaPraxal pCodLoja);

// Whether the receipt's CF-e is already registered in TAB_SEQ_CUPOM (CodLoja, date,
// NUM_CFE, serial inside the key). Only when the point-of-sale store identified at start
// has one of the CNPJs of cnpjsValidaCfeDuplicado(), for terminals with a SAT and
// documents numbered 1 or more; false otherwise and on error (recorded).
bool validaCfeDuplicado(Contexto& s, const CupomFrente& cupom);
const QStringList& cnpjsValidaCfeDuplicado();

// Document of a new receipt that the sequence row is written with.
struct DocumentoCupom {
    QString numero;  // NUMERO_NFE
    QString chave;   // CHAVE_NFE
};

// Authorised document of a new receipt: the receipt's own, unless (not a cancellation or
// payment exchange, NFC-e terminal of the store) the latest other emission of the
// receipt (by dthr_emit_nfe) is authorised (Status 1): then its key and number, each
// when not empty. Throws ErroDravo on a database error (the caller records it and
// leaves the receipt unread).
DocumentoCupom RetornaCfeAutorizado(Contexto& s, const CupomFrente& cupom);

// Writes a carried-over receipt's sequence row and marks it read at the point of sale:
// 1. unless pTipoOperacao is 6 (payment exchange), the TAB_SEQ_CUPOM row is written
//    (COD_LOJA by the e-commerce rule; FLG_CANCELADO "S" for operation 12 or document
//    status 2, 3 or 4; the document columns when the point of sale is of version 5000
//    or later and pChave is not empty). A row already there is no error;
// 2. the receipt (cupom) and its nfce rows with key pChave are marked read;
// 3. the receipt's payment lines (fpagtoCupom) are marked read.
// The row comes before the marks: a receipt whose row could not be written stays
// unread and is read again. pLoja is the receipt's point-of-sale store; pPDV and pCupom
// may come unfilled. PIS and COFINS are point-of-sale texts ("1.25"; "1,25" is taken
// too), read the same way on every machine. Errors are recorded (standard entry), roll
// back what this routine began and answer false.
// What a sequence row is written from (the receipt's point-of-sale fields).
struct LinhaSequencia {
    int tipoOperacao = 0;  // pTipoOperacao: 6 writes no row, 12 a cancelled one
    LojaVexa loja;         // the receipt's point-of-sale store (nroloja)
    QString pdv;           // may come unfilled ("1")
    QString cupom;
    QString chave;         // pChave: access key ("" without document)
    QString numeroNfe;
    QString valPis;
    QString valCofins;
    QString numFabSat;
    QDate data;
    int statusCfe = 0;
};
bool insereTabSeqCupom(Contexto& s, const LinhaSequencia& linha, ApoioDocumentos& apoio = apoioDocumentosPadrao());
// The same for the receipt under the cursor, with the document decided for it.
bool insereTabSeqCupom(Contexto& s, const CupomFrente& cupom, const DocumentoCupom& documento,
                       ApoioDocumentos& apoio = apoioDocumentosPadrao());

// Registers the cancelled (status 4, 5) and voided (status 3, TIPO_CUPOM 1) NFC-e
// documents of a day in TAB_CUPOM_CANCELADO, flags their sequence rows cancelled and
// marks their nfce rows read. Only the nfce rows with read mark pLV count; only pData
// is used. pLoja is the back-office store; the point-of-sale store read is
// pLojaFrente (the receipt's nroloja, or CodLojaVexa for the day-level pass), pLoja
// itself when not given. Nothing for a store without NFC-e terminals.
void InsereCfe(Contexto& s, int pLV, LojaPraxal pLoja, const QDate& pData, const QDate& pDataFim,
               std::optional<LojaVexa> pLojaFrente = std::nullopt);

// Fills the document columns of the sequence rows without access key of the store's
// receipts in the period (items sold, not cancelled, terminal with a SAT) from the
// receipt's latest nfce emission. pCodLoja is the back-office store; the point-of-sale
// store read is pLojaFrente (CodLojaVexa for the store served), pCodLoja when not
// given. A receipt without sequence row, or whose rows all have a key, is not touched.
void ReprocessaCupomSatSemChave(Contexto& s, LojaPraxal pCodLoja, const QDate& pDataIni, const QDate& pDataFin,
                                std::optional<LojaVexa> pLojaFrente = std::nullopt);

// A PIS or COFINS amount as the point of sale writes it ("1.25"; "1,25" taken too),
// whatever the machine's locale. Empty text: no amount. Throws ErroConversao otherwise.
std::optional<double> lerValorDocumento(const QString& texto);

// The writes of TAB_SEQ_CUPOM and TAB_CUPOM_CANCELADO that the cancellations need (this
// file owns both tables); they run in the caller's transaction and raise ErroBanco.
// Answers how many rows went.
int apagaSequencia(Conexao& gst, const ChaveCupom& c);
void apagaCancelamentos(Conexao& gst, const ChaveCupom& c);
// How many TAB_CUPOM_CANCELADO rows the receipt has with that document number and key
// (keys compared null-safely). Raises ErroBanco.
int contaCancelamento(Contexto& s, const ChaveCupom& c, int numCfe, const QString& chaveCfe);
// One cancelled document or voided number (TIPO_CUPOM 1) of the receipt, FLG_ESTORNO "S".
void registraCancelamento(Conexao& gst, const ChaveCupom& c, int numCfe, const QString& chaveCfe, int tipoCupom);

}  // namespace dravo
