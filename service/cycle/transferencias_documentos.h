#pragma once
// The cycle's transfers with the electronic documents and the read markers in place
// (the other transfers keep the do-nothing defaults until their pieces land).

#include "driver.h"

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
    void insereTabSeqCupom(const CupomFrente& c, const QString& chave, const QString& numero) override;
    void InsereCfe(int tipo, int loja, const QDate& de, const QDate& ate) override;
    void ReprocessaCupomSatSemChave(int loja, const QDate& de, const QDate& ate) override;
    void atualizaLVfrenteCOO(const CupomFrente& c) override;
};

}  // namespace dravo
