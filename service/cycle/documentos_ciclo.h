#pragma once
// The electronic documents and the read markers as the driver meets them: the duplicate
// and already-carried questions, the document a receipt's sequence row gets, the
// sequence row that marks it read, the cancelled documents and the keys filled in after
// the receipts, the NFC-e and SAT questions, and a receipt's point-of-sale marks reset
// after a reconnection. The service uses this class as it is (each operation is the
// routine of service/sales of the same name); a test may answer differently.

#include "service/core/cupom_frente.h"
#include "service/sales/documentos_fiscais.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace dravo {

class Contexto;

class DocumentosCiclo {
public:
    explicit DocumentosCiclo(Contexto& s) : m_s(s) {}
    virtual ~DocumentosCiclo() = default;

    // Where the routines name the stage they are at (the driver's Processo).
    void definirEtapa(std::function<void(const QString&)> etapa) { m_apoio.etapa = std::move(etapa); }

    virtual bool validaCfeDuplicado(const CupomFrente& c);
    virtual int FN_SAT_NFCE_NumSerie();
    // Whether the receipt already has its sequence row; nullopt when it cannot be told.
    virtual std::optional<bool> existeTabSeqCupom(const CupomFrente& c);
    virtual int QryVerificaCfeExiste(const CupomFrente& c, LojaPraxal loja);
    virtual int VerificaNFCE(int pdv, LojaPraxal loja);
    virtual bool VerificaSAT(int pdv, LojaPraxal loja);
    // The key and number the sequence row gets (an authorised document of the receipt may
    // replace the cursor's).
    virtual std::pair<QString, QString> documentoDoCupom(const CupomFrente& c);
    // Writes the sequence row and marks the receipt read (false: failed, recorded).
    virtual bool insereTabSeqCupom(const CupomFrente& c, const QString& chave, const QString& numero);
    virtual void InsereCfe(int tipo, LojaPraxal loja, const QDate& de, const QDate& ate);
    virtual void ReprocessaCupomSatSemChave(LojaPraxal loja, const QDate& de, const QDate& ate);
    // The receipt marked unread in all its point-of-sale tables (false: failed, recorded).
    virtual bool atualizaLVfrenteCOO(const CupomFrente& c);

protected:
    Contexto& m_s;
    ApoioEtapa m_apoio;
};

}  // namespace dravo
