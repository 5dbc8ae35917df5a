#pragma once
// The process's time on the processors, and its resident memory, read from /proc/self/statm, and its peak sampled by a
// thread of its own at a fixed interval while the object lives.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include <time.h>

#include <unistd.h>

namespace dravo::bench {

// User and system time of this process so far.
inline double segundosCpu()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

class AmostraMemoria {
public:
    explicit AmostraMemoria(int intervaloMs)
        : m_fio([this, intervaloMs] {
              std::unique_lock<std::mutex> trava(m_mutex);
              do {
                  const double agora = residenteMb();
                  if (agora > m_pico.load())
                      m_pico.store(agora);
              } while (!m_fim.wait_for(trava, std::chrono::milliseconds(intervaloMs), [this] { return m_parar; }));
          })
    {
    }
    ~AmostraMemoria()
    {
        {
            std::lock_guard<std::mutex> trava(m_mutex);
            m_parar = true;
        }
        m_fim.notify_all();
        m_fio.join();
    }
    AmostraMemoria(const AmostraMemoria&) = delete;
    AmostraMemoria& operator=(const AmostraMemoria&) = delete;

    double picoMb() const
    {
        const double agora = residenteMb();
        return agora > m_pico.load() ? agora : m_pico.load();
    }

    static double residenteMb()
    {
        long paginas = 0, residentes = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld %ld", &paginas, &residentes) != 2)
                residentes = 0;
            std::fclose(f);
        }
        return double(residentes) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_fim;
    bool m_parar = false;
    std::atomic<double> m_pico{0};
    std::thread m_fio;
};

}  // namespace dravo::bench
