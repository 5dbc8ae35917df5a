#pragma once
// The viewer's start-up, before its window: the configuration record beside the
// executable (PR_CarregaVizir), the three connections on the worker thread
// (PR_ConectaBancos) and the point-of-sale statements (PR_MontaQuerys). Each failure
// answers the one message the operator sees before the program ends.

#include "common/vizir_record.h"
#include "viewer/consultas_frente.h"

#include <QString>

#include <functional>

namespace dravo::quadrivo {

class Trabalhador;

struct ResultadoInicio {
    bool ok = false;
    QString mensagem;     // the failure's text (empty when ok)
    int BDFrente = -1;    // the point of sale's kind (CAMPO_46)
    VizirRecord registro;
    QuerysFrente querys;  // the point-of-sale statements for that kind
};

class InicioQuadrivo {
public:
    explicit InicioQuadrivo(Trabalhador& trabalhador) : m_trabalhador(trabalhador) {}

    // VIZIR.XML in `pasta` (the folder of the executable), its path as it stands. Answers
    // false with the message to show.
    static bool PR_CarregaVizir(const QString& pasta, VizirRecord* registro, QString* mensagem);

    // PR_MontaQuerys: the point-of-sale statements for the kind (their `erro`, when set,
    // ends the start-up).
    std::function<QuerysFrente(int pBD)> montaQuerys = [](int pBD) { return FN_MontaQuerysFrente(pBD); };

    // The whole start-up, in order; waits for the worker (the window is not shown yet).
    ResultadoInicio executar(const QString& pasta);

    static inline const QString kVizirNaoEncontrado = QStringLiteral("VIZIR.XML não encontrado");
    static QString textoVizirIlegivel(const QString& erro);

private:
    Trabalhador& m_trabalhador;
};

}  // namespace dravo::quadrivo
