// The transfer library is filled by the import and export engines.
