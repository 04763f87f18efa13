// Placeholder for a library whose folder holds no source yet.
namespace { [[maybe_unused]] int kweEmptyUnit = 0; }
