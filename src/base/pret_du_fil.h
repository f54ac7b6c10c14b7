#pragma once
// A state a run lends to the thread computing it, or, while none is lent,
// the thread's own, made on first use. Both are reached through pointers so
// that the thread's block of per-thread variables stays a few hundred bytes
// (see etat_du_fil.h).

#include <memory>

template <class T>
class PretDuFil {
public:
    T& operator()() { return pret_ ? *pret_ : propre(); }
    // `t` until the next call; null gives the thread's own back.
    void prete(T* t) { pret_ = t; }

private:
    T& propre()
    {
        if (!propre_)
            propre_ = std::make_unique<T>();
        return *propre_;
    }
    T* pret_ = nullptr;
    std::unique_ptr<T> propre_;
};
