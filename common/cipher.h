#pragma once
// The character cipher of stored values: VIZIR.XML fields (variant 1) and the back
// office's day-opening stamp TAB_LOJA.DTA_ABRE_DIA (variant 2).
//
// One routine, two 16-bit keys. Only the key's high byte is used, as a mask that is
// XOR-ed with the low byte of every character; the high byte of each character is
// dropped. The same routine scrambles and unscrambles. The keys are shared with the
// tools that prepare VIZIR.XML and with the back office, so they are settings whose
// defaults are the values below (see LocalSettings / [Avancado] in DRAVOVEXA.ini).

#include <QString>
#include <QtGlobal>

namespace dravo {

inline constexpr quint16 kChaveCifra1Padrao = 0xA35C;
inline constexpr quint16 kChaveCifra2Padrao = 0xB7E1;

// The cipher itself: pure function of the text and the key.
QString cifraCaracteres(const QString& texto, quint16 chave);

// Keys in force for this process (set once at start, before any value is read).
void definirChavesCifra(quint16 chave1, quint16 chave2);
quint16 chaveCifra1();
quint16 chaveCifra2();

// Variant 1: every field of VIZIR.XML.
QString Decrypt1(const QString& texto);
// Variant 2: TAB_LOJA.DTA_ABRE_DIA.
QString Decrypt2(const QString& texto);

}  // namespace dravo
