// Owner of the static libraries' precompiled header.
