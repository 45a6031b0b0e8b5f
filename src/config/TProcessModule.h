#pragma once

// Windows and modules that exist once per process register themselves here while they live, so that
// the parts that call into them find them the way the start-up order created them.
template<class T>
class TProcessModule
{
public:
    static T *instance() { return s_instance; }

protected:
    TProcessModule() { s_instance = static_cast<T *>(this); }
    ~TProcessModule()
    {
        if (s_instance == static_cast<T *>(this))
            s_instance = nullptr;
    }

private:
    static inline T *s_instance = nullptr;
};
