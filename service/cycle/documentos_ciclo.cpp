/*
 * Adapts the cycle's document checks and inserts to DocumentosCiclo methods. Each method forwards
 * to the free dravo function of the same name, or a close one, passing the shared m_s; the
 * sequence-table calls also pass m_apoio, and the insert and reprocess calls pass the store code
 * held in m_s.estado.
 */
#include "documentos_ciclo.h"

#include "service/core/contexto.h"
#include "service/sales/retorno_frente.h"

namespace dravo {

bool DocumentosCiclo::validaCfeDuplicado(const CupomFrente& c) { return dravo::validaCfeDuplicado(m_s, c); }

int DocumentosCiclo::FN_SAT_NFCE_NumSerie() { return dravo::FN_SAT_NFCE_NumSerie(m_s); }

std::optional<bool> DocumentosCiclo::existeTabSeqCupom(const CupomFrente& c)
{
    return dravo::existeTabSeqCupom(m_s, c, m_apoio);
}

int DocumentosCiclo::QryVerificaCfeExiste(const CupomFrente& c, LojaPraxal loja) { return verificaCfeExiste(m_s, c, loja); }

int DocumentosCiclo::VerificaNFCE(int pdv, LojaPraxal loja) { return dravo::VerificaNFCE(m_s, pdv, loja); }

bool DocumentosCiclo::VerificaSAT(int pdv, LojaPraxal loja) { return dravo::VerificaSAT(m_s, pdv, loja); }

std::pair<QString, QString> DocumentosCiclo::documentoDoCupom(const CupomFrente& c)
{
    // Only the key and the number of the authorized document are returned, key first.
    const DocumentoCupom d = RetornaCfeAutorizado(m_s, c);
    return {d.chave, d.numero};
}

bool DocumentosCiclo::insereTabSeqCupom(const CupomFrente& c, const QString& chave, const QString& numero)
{
    // DocumentoCupom is built as {numero, chave}, the reverse of this method's parameter order and
    // of documentoDoCupom's pair.
    return dravo::insereTabSeqCupom(m_s, c, DocumentoCupom{numero, chave}, m_apoio);
}

void DocumentosCiclo::InsereCfe(int tipo, LojaPraxal loja, const QDate& de, const QDate& ate)
{
    dravo::InsereCfe(m_s, tipo, loja, de, ate, m_s.estado.CodLojaVexa);
}

void DocumentosCiclo::ReprocessaCupomSatSemChave(LojaPraxal loja, const QDate& de, const QDate& ate)
{
    dravo::ReprocessaCupomSatSemChave(m_s, loja, de, ate, m_s.estado.CodLojaVexa);
}

bool DocumentosCiclo::atualizaLVfrenteCOO(const CupomFrente& c)
{
    // Only the receipt's date, store, pdv and number are passed on.
    return dravo::atualizaLVfrenteCOO(m_s, c.dataproc, c.nroloja, c.pdv, c.nrocupom);
}

}  // namespace dravo
