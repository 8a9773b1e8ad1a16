// Keeps the plugin target buildable while plugin/ is being filled in.
