/*
 * Implements the document transfers of the cycle by forwarding each override to the free routine
 * of the same purpose, passing the shared context. Where a routine needs it, the ApoioCiclo helper
 * is passed too, so the routine can set the driver's stage text.
 */
#include "transferencias_documentos.h"

#include "service/sales/documentos_fiscais.h"
#include "service/sales/retorno_frente.h"
#include "service/core/contexto.h"

namespace dravo {

bool TransferenciasDocumentos::validaCfeDuplicado(const CupomFrente& c) { return dravo::validaCfeDuplicado(*contexto, c); }

// The receipt argument is ignored; the serial number depends only on the context.
int TransferenciasDocumentos::FN_SAT_NFCE_NumSerie(const CupomFrente&) { return dravo::FN_SAT_NFCE_NumSerie(*contexto); }

std::optional<bool> TransferenciasDocumentos::existeTabSeqCupom(const CupomFrente& c)
{
    return dravo::existeTabSeqCupom(*contexto, c, m_apoio);
}

int TransferenciasDocumentos::QryVerificaCfeExiste(const CupomFrente& c, int loja)
{
    return verificaCfeExiste(*contexto, c, loja);
}

int TransferenciasDocumentos::VerificaNFCE(int pdv, int loja) { return dravo::VerificaNFCE(*contexto, pdv, loja); }

bool TransferenciasDocumentos::VerificaSAT(int pdv, int loja) { return dravo::VerificaSAT(*contexto, pdv, loja); }

std::pair<QString, QString> TransferenciasDocumentos::documentoDoCupom(const CupomFrente& c)
{
    // The returned pair holds the key first and the number second.
    const DocumentoCupom d = RetornaCfeAutorizado(*contexto, c, m_apoio);
    return {d.chave, d.numero};
}

bool TransferenciasDocumentos::insereTabSeqCupom(const CupomFrente& c, const QString& chave, const QString& numero)
{
    // DocumentoCupom takes the number first and the key second, which is the reverse of the pair
    // documentoDoCupom returns.
    return dravo::insereTabSeqCupom(*contexto, c, DocumentoCupom{numero, chave}, m_apoio);
}

void TransferenciasDocumentos::InsereCfe(int tipo, int loja, const QDate& de, const QDate& ate)
{
    // The point-of-sale store number from the context state is appended to the caller's arguments.
    dravo::InsereCfe(*contexto, tipo, loja, de, ate, contexto->estado.CodLojaVexa);
}

void TransferenciasDocumentos::ReprocessaCupomSatSemChave(int loja, const QDate& de, const QDate& ate)
{
    dravo::ReprocessaCupomSatSemChave(*contexto, loja, de, ate, contexto->estado.CodLojaVexa);
}

bool TransferenciasDocumentos::atualizaLVfrenteCOO(const CupomFrente& c)
{
    return dravo::atualizaLVfrenteCOO(*contexto, c.dataproc, c.nroloja, c.pdv, c.nrocupom);
}

}  // namespace dravo
