#pragma once

// Windows and modules that exist once per process register themselves here while they live, so that
// the parts that call into them find them the way the start-up order created them.
//
// The base is registered, not the derived object: while this constructor runs the derived part does
// not exist yet, and a cast of this to T here would be a cast to an object not yet constructed. The
// cast happens in instance(), when the derived object is complete.
template<class T> class TProcessModule
{
public:
    static T *instance() { return s_instance ? static_cast<T *>(s_instance) : nullptr; }

protected:
    TProcessModule() { s_instance = this; }
    ~TProcessModule()
    {
        if (s_instance == this)
            s_instance = nullptr;
    }

private:
    static inline TProcessModule *s_instance = nullptr;
};
