/** Strokes on a grid of 24 by 24. */
const glyphs = {
  codex: "m8 8-4 4 4 4m8-8 4 4-4 4M13.5 5.5l-3 13",
  workbuddy:
    "M5.5 8h13A1.5 1.5 0 0 1 20 9.5v8a1.5 1.5 0 0 1-1.5 1.5h-13A1.5 1.5 0 0 1 4 17.5v-8A1.5 1.5 0 0 1 5.5 8M9 8V5h6v3M4 13h16",
  claude: "M6 5h12a2 2 0 0 1 2 2v7a2 2 0 0 1-2 2h-6l-4 4v-4H6a2 2 0 0 1-2-2V7a2 2 0 0 1 2-2m2.5 5.5h7",
  "claude-code": "m5 7 5 5-5 5m8 0h6",
  accounts: "M12 4a4 4 0 1 0 0 8 4 4 0 0 0 0-8M5 20c.6-3 3.2-4.5 7-4.5s6.4 1.5 7 4.5",
  proxy: "M12 3a9 9 0 1 0 0 18 9 9 0 0 0 0-18M3 12h18M12 3c-5 5-5 13 0 18 5-5 5-13 0-18",
  language: "M12 4v3M5 7h14M16 7c-1 7-5 11-11 13M8 7c1 7 5 11 11 13",
  link: "M10 14a4 4 0 0 0 6 0l3-3a4 4 0 0 0-6-6l-1 1m2 4a4 4 0 0 0-6 0l-3 3a4 4 0 0 0 6 6l1-1",
  refresh: "M19.5 12a7.5 7.5 0 1 1-2.4-5.5L19.5 9m0-5v5h-5",
  check: "m5.5 12.5 4.5 4.5 8.5-9.5",
  alert: "M12 3a9 9 0 1 0 0 18 9 9 0 0 0 0-18m0 5v5m0 3v.1",
  copy: "M10 9h9a1 1 0 0 1 1 1v9a1 1 0 0 1-1 1h-9a1 1 0 0 1-1-1v-9a1 1 0 0 1 1-1m5-3.5V5a1 1 0 0 0-1-1H5a1 1 0 0 0-1 1v9a1 1 0 0 0 1 1h.5",
  close: "m6 6 12 12M18 6 6 18",
};

export type Glyph = keyof typeof glyphs;

export function Icon({ glyph }: { glyph: Glyph }) {
  return (
    <svg class="icon" viewBox="0 0 24 24" aria-hidden="true">
      <path d={glyphs[glyph]} />
    </svg>
  );
}

/** An icon on a tile; each client has its own colour. */
export function Mark({ glyph }: { glyph: Glyph }) {
  return (
    <span class={`mark ${glyph}`}>
      <Icon glyph={glyph} />
    </span>
  );
}
