import { summaryOf, type Client } from "../state/clients";

export function Summary({ client }: { client: Client }) {
  const { tone, text } = summaryOf(client);
  return <span class={`summary ${tone}`}>{text}</span>;
}
