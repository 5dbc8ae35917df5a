#pragma once
// The cycle's transfers with the electronic documents and the read markers in place
// (the other transfers keep the do-nothing defaults until their pieces land).

#include "driver.h"
#include "service/sales/documentos_fiscais.h"

namespace dravo {

class TransferenciasDocumentos : public TransferenciasCiclo {
public:
    bool validaCfeDuplicado(const CupomFrente& c) override;
    int FN_SAT_NFCE_NumSerie(const CupomFrente& c) override;
    std::optional<bool> existeTabSeqCupom(const CupomFrente& c) override;
    int QryVerificaCfeExiste(const CupomFrente& c, int loja) override;
    int VerificaNFCE(int pdv, int loja) override;
    bool VerificaSAT(int pdv, int loja) override;
    std::pair<QString, QString> documentoDoCupom(const CupomFrente& c) override;
    bool insereTabSeqCupom(const CupomFrente& c, const QString& chave, const QString& numero) override;
    void InsereCfe(int tipo, int loja, const QDate& de, const QDate& ate) override;
    void ReprocessaCupomSatSemChave(int loja, const QDate& de, const QDate& ate) override;
    bool atualizaLVfrenteCOO(const CupomFrente& c) override;

protected:
    // What the document routines ask of the cycle: the stage they are at becomes the
    // driver's Processo (the text of an error recorded for the receipt).
    class ApoioCiclo : public ApoioDocumentos {
    public:
        explicit ApoioCiclo(TransferenciasCiclo& t) : m_t(t) {}
        void definirProcesso(const QString& texto) override
        {
            if (m_t.processo)
                *m_t.processo = texto;
        }

    private:
        TransferenciasCiclo& m_t;
    };
    ApoioCiclo m_apoio{*this};
};

}  // namespace dravo
