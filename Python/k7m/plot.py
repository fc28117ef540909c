"""Quick look, placeholder replaced below."""
