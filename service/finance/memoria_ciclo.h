#pragma once
// Answers of look-ups that cannot change while a cycle runs (the payment key of a
// point-of-sale method, what a key stands for in the store, movement types, banks, the
// store's own row), kept from one payment line and one receipt to the next and forgotten
// at switch-on and before every cycle, as the treasury keeps its own. Only answers are
// kept: a look-up that raises leaves nothing behind and is asked again.

#include <QHash>

#include <utility>

namespace dravo {

template <class Chave, class Resposta>
class MemoriaDoCiclo {
public:
    // The answer kept for the key, else the one `consultar` gives now (kept from then on).
    template <class Consulta>
    Resposta obter(const Chave& chave, Consulta&& consultar)
    {
        if (const auto it = m_respostas.constFind(chave); it != m_respostas.cend())
            return *it;
        Resposta resposta = std::forward<Consulta>(consultar)();
        m_respostas.insert(chave, resposta);
        return resposta;
    }
    void esquecer() { m_respostas.clear(); }

private:
    QHash<Chave, Resposta> m_respostas;
};

}  // namespace dravo
