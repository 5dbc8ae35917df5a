/*
 * Holds the two cipher keys for the whole process in atomics, so they can be set and read from
 * different threads. It applies the single XOR routine with either key.
 */
#include "cipher.h"

#include <atomic>

namespace dravo {

namespace {
std::atomic<quint16> gChave1{kChaveCifra1Padrao};
std::atomic<quint16> gChave2{kChaveCifra2Padrao};
}  // namespace

QString cifraCaracteres(const QString& texto, quint16 chave)
{
    // With key 0x1234 the mask is 0x12, and 'A' (0x41) becomes 'S' (0x53). A zero mask returns the
    // text unchanged, high bytes included.
    const ushort mascara = static_cast<ushort>(chave >> 8);
    if (mascara == 0)
        return texto;
    QString saida(texto.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < texto.size(); ++i)
        saida[i] = QChar(static_cast<ushort>((texto.at(i).unicode() & 0xFF) ^ mascara));
    return saida;
}

void definirChavesCifra(quint16 chave1, quint16 chave2)
{
    gChave1 = chave1;
    gChave2 = chave2;
}

quint16 chaveCifra1() { return gChave1; }
quint16 chaveCifra2() { return gChave2; }

QString Decrypt1(const QString& texto) { return cifraCaracteres(texto, gChave1); }
QString Decrypt2(const QString& texto) { return cifraCaracteres(texto, gChave2); }

}  // namespace dravo
