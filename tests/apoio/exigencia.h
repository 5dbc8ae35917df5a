#pragma once
// What a suite does when the servers it needs are not there: skipped when run by hand
// (a developer running one suite), failed under scripts/test, which starts them and sets
// DRAVO_EXIGIR_SERVIDORES (so CI cannot pass without its databases).

#include <gtest/gtest.h>

#include <cstdlib>

#define DRAVO_SEM_SERVIDORES(motivo)                                   \
    do {                                                               \
        if (std::getenv("DRAVO_EXIGIR_SERVIDORES"))                    \
            GTEST_FAIL() << motivo;                                    \
        GTEST_SKIP() << motivo;                                        \
    } while (0)
