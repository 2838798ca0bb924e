#pragma once

// A service that tests replace: the real one by default, a scripted one while a test
// holds it installed. Installation is for the GUI thread and nests.

namespace wp {

template <typename Service> class Seam {
public:
    static Service& current() { return installed() ? *installed() : Service::standard(); }
    static void install(Service* service) { installed() = service; }

private:
    static Service*& installed()
    {
        static Service* service = nullptr;
        return service;
    }
};

// Installs a service for its own lifetime and puts the previous one back.
template <typename Service> class ScopedInstall {
public:
    explicit ScopedInstall(Service& service)
        : m_previous(&Seam<Service>::current())
    {
        Seam<Service>::install(&service);
    }
    ~ScopedInstall() { Seam<Service>::install(m_previous == &Service::standard() ? nullptr : m_previous); }
    ScopedInstall(const ScopedInstall&) = delete;
    ScopedInstall& operator=(const ScopedInstall&) = delete;

private:
    Service* m_previous;
};

} // namespace wp
